#pragma once
// What the two item codecs share: the sixteen price-list texts under field
// indexes 0..15, written in order, read back by the record reading rules
// (a field count, then index + value pairs; a later index wins; indexes the
// record does not have are read and dropped).

#include "core/models/hardware.h"
#include "core/store/binary_io.h"
#include "core/store/record_codec.h"

#include <optional>

namespace lyra {

class ItemRecordAdapter : public store::RecordCodec {
protected:
    struct Read {
        Hardware::Texts texts;
        std::optional<store::Value> extra; // the value under the extra index, when present
    };

    // Writes the field count and the sixteen texts.
    static void writeTexts(store::BinaryWriter &writer, const Hardware::Texts &texts, int fieldCount);
    // The bytes writeTexts gives.
    static qsizetype textsSize(const Hardware::Texts &texts);
    // Reads the fields; `extraIndex` (16 for the cart quantity) is kept, -1 for
    // none. Throws a type error naming `className` when a text is missing or
    // not a text.
    static Read read(store::BinaryReader &reader, int extraIndex, const char *className);
};

} // namespace lyra
