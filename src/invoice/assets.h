#pragma once
// Finding the application's asset folder at run time.

#include <QString>

namespace lyra::invoice {

// The folder holding fonts/, images/, icons/ and logo/: $LYRA_ASSETS_DIR when
// set; else "assets" beside the executable, then ../share/lyra-order/assets
// (an installed program); else the source tree's assets folder. Empty when
// none of them exists.
QString assetsDirectory();

} // namespace lyra::invoice
