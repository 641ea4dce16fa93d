#pragma once
// A black horizontal line, 2 pt thick, across the width it is given and
// centred in a band 16 pt high.

#include "invoice/pdf/block.h"

namespace lyra::pdf {

class RuleBlock : public Block {
public:
    static constexpr qreal kBand = 16;
    static constexpr qreal kThickness = 2;

    qreal intrinsicWidth() const override { return 0; }
    QSizeF measure(qreal width) const override { return {width, kBand}; }
    void paint(QPainter &painter, const QSizeF &size) const override;
};

} // namespace lyra::pdf
