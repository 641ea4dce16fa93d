#pragma once
// A failure while making an invoice document: an asset that cannot be read,
// a layout that cannot be placed, no free invoice number.

#include <stdexcept>
#include <string>

namespace lyra::invoice {

class InvoiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lyra::invoice
