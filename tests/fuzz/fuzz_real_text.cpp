// Reads arbitrary text as a real and writes it back, in buffers of exactly the documented size
// so that any overrun is caught by AddressSanitizer. The exact hexadecimal form must read back
// to the same bits.
#include "zil/math/real.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    int digits = static_cast<int8_t>(data[0]); // also zero and negative counts
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    zil::real value(text.c_str());

    size_t room = static_cast<size_t>(std::max(digits, 1) + 42);
    std::unique_ptr<char[]> decimal(new char[room]);
    value.write_text(decimal.get(), digits);
    if (strlen(decimal.get()) >= room) abort();

    std::unique_ptr<char[]> hex(new char[146]);
    value.write_hex_text(hex.get());
    if (!value.is_zero() && !value.is_marker()) {
        // The reader takes "0x" only at the very start, so a sign is read separately.
        bool negative = hex[0] == '-';
        zil::real back(hex.get() + (negative ? 1 : 0));
        if (negative) back = -back;
        if (std::memcmp(&back, &value, sizeof value) != 0) abort();
    }
    return 0;
}
