#ifndef QUORVANE_STUDY_REPORT_CRC32C_H_
#define QUORVANE_STUDY_REPORT_CRC32C_H_

#include <cstdint>
#include <string_view>

namespace study {

// CRC-32C (the Castagnoli polynomial, reflected, 0x82F63B78), which the
// per-run file's checksum column holds. Fed in pieces, it gives what the
// pieces joined would give: Crc32c(b, Crc32c(a)) == Crc32c(a + b).

// The CRC of `bytes` continuing the CRC `crc` of what came before them;
// 0 starts a new one.
std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_CRC32C_H_
