#pragma once
// Digit grouping of amount texts: "1234567,891" -> "1 234 567,89".

#include <QString>

namespace lyra {

// Groups the integer part of a decimal text (integer part, ",", at least two
// decimals) in threes from the right with ordinary spaces, keeps exactly two
// decimal characters (cut, not rounded) and returns "<grouped>,<dd>".
// Works on characters; it neither parses nor rounds. A leading "-" stays in
// front and is not counted in the grouping.
// Throws std::out_of_range when there is no comma or fewer than two characters
// follow the first comma.
QString formatSplit(const QString &text);

} // namespace lyra
