/*
 * Builds empty spacers. A vertical gap has zero width, so it never widens a column, and a
 * horizontal one has zero height.
 */
#include "invoice/pdf/gap_block.h"

namespace lyra::pdf {

GapBlock::GapBlock(qreal width, qreal height)
    : m_width(width)
    , m_height(height)
{
}

BlockPtr GapBlock::vertical(qreal height)
{
    return std::make_shared<GapBlock>(0, height);
}

BlockPtr GapBlock::horizontal(qreal width)
{
    return std::make_shared<GapBlock>(width, 0);
}

} // namespace lyra::pdf
