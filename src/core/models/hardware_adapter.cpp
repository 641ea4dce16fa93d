/*
 * Encodes Hardware through the shared ItemRecordAdapter helpers, as the sixteen texts and no extra
 * field.
 */
#include "core/models/hardware_adapter.h"

#include "core/models/hardware.h"

namespace lyra {

std::type_index HardwareAdapter::recordType() const
{
    return typeid(Hardware);
}

void HardwareAdapter::write(store::BinaryWriter &writer, const store::Record &record) const
{
    const auto *hardware = dynamic_cast<const Hardware *>(&record);
    // Any other record class is refused rather than written under this type id.
    if (!hardware)
        throw store::StoreError("HardwareAdapter can only write Hardware records.");
    writeTexts(writer, hardware->texts(), Hardware::FieldCount);
}

qsizetype HardwareAdapter::encodedSize(const store::Record &record) const
{
    const auto *hardware = dynamic_cast<const Hardware *>(&record);
    // -1 marks a record this codec cannot size.
    return hardware ? textsSize(hardware->texts()) : -1;
}

store::RecordPtr HardwareAdapter::read(store::BinaryReader &reader) const
{
    // Extra index -1 keeps nothing past the sixteen texts; "Hardware" names the class in type
    // errors.
    return std::make_shared<Hardware>(ItemRecordAdapter::read(reader, -1, "Hardware").texts);
}

} // namespace lyra
