#include "invoice/pdf/block.h"

namespace lyra::pdf {

Split Block::split(qreal, qreal) const
{
    return {};
}

} // namespace lyra::pdf
