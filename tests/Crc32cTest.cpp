/*
 * Checks the CRC-32C function against known values and shows that a checksum can be carried from
 * one piece of the input to the next.
 */
#include "report/Crc32c.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace study {
namespace {

TEST(Crc32cTest, GivesTheStandardCheckValueAndTheValuesOfKnownInputs) {
  const struct {
    std::string bytes;
    std::uint32_t crc;
    const char* source;
  } kCases[] = {
      {"123456789", 0xE3069283U, "the standard check value of CRC-32C"},
      {"", 0x00000000U, "no bytes: the initial value complemented back"},
      {std::string(32, '\0'), 0x8A9136AAU, "RFC 3720 B.4, 32 bytes of zeros"},
      {std::string(32, '\xff'), 0x62A8AB43U, "RFC 3720 B.4, 32 bytes of 0xff"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Crc32c(c.bytes), c.crc) << c.source;
  }
}

TEST(Crc32cTest, FedInPiecesGivesTheCrcOfTheWhole) {
  const std::string whole = "seed,generation\n17,0\n17,1,PROC2 SR MR\n";
  // The first piece's result seeds the second call. Cuts at 0 and at the full length make one
  // piece empty, which must leave the running value unchanged.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    EXPECT_EQ(Crc32c(whole.substr(cut), Crc32c(whole.substr(0, cut))), Crc32c(whole))
        << "cut at " << cut;
  }
}

}  // namespace
}  // namespace study
