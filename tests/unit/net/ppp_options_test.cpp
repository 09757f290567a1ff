// The PPP option judgements and the PPPoE tag helpers as tables of cases, and MD5 against known digests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ppp/md5.h"
#include "net/ppp/ppp_options.h"
#include "net/ppp/pppoe_frame.h"

namespace {

using Bytes = std::vector<UINT8>;
constexpr UINT32 kOwnMagic = 0x11223344;

struct LcpCase {
  const char *Name;
  Bytes Options;
  bool WellFormed;
  UINT8 Auth;
  Bytes Nak;
  Bytes Reject;
};

class LcpRequest : public testing::TestWithParam<LcpCase> {};

TEST_P(LcpRequest, IsJudgedAsStated) {
  const LcpCase &c = GetParam();
  LCP_REQUEST_VERDICT verdict;
  ASSERT_EQ(CheckLcpRequest(c.Options.data(), c.Options.size(), kOwnMagic, 0xA0B0C0D0, &verdict), c.WellFormed);
  if (!c.WellFormed) return;
  EXPECT_EQ(verdict.AuthChoice, c.Auth);
  EXPECT_EQ(Bytes(verdict.Nak.Bytes, verdict.Nak.Bytes + verdict.Nak.Length), c.Nak);
  EXPECT_EQ(Bytes(verdict.Reject.Bytes, verdict.Reject.Bytes + verdict.Reject.Length), c.Reject);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LcpRequest,
    testing::Values(LcpCase{"PapAcked",
                            {0x01, 0x04, 0x05, 0xD4, 0x03, 0x04, 0xC0, 0x23, 0x05, 0x06, 1, 2, 3, 4},
                            true,
                            AuthChoicePap,
                            {},
                            {}},
                    LcpCase{"ChapMd5Acked", {0x03, 0x05, 0xC2, 0x23, 0x05}, true, AuthChoiceChap, {}, {}},
                    LcpCase{"ChapOtherAlgorithmNaked",
                            {0x03, 0x05, 0xC2, 0x23, 0x81},
                            true,
                            AuthChoiceNone,
                            {0x03, 0x04, 0xC0, 0x23},
                            {}},
                    LcpCase{"EapNaked", {0x03, 0x04, 0xC2, 0x27}, true, AuthChoiceNone, {0x03, 0x04, 0xC0, 0x23}, {}},
                    LcpCase{"QualityRejected",
                            {0x01, 0x04, 0x05, 0xD4, 0x04, 0x08, 0xC0, 0x25, 0, 0, 0, 9},
                            true,
                            AuthChoiceNone,
                            {},
                            {0x04, 0x08, 0xC0, 0x25, 0, 0, 0, 9}},
                    LcpCase{"LoopedMagicNaked",
                            {0x05, 0x06, 0x44, 0x33, 0x22, 0x11},
                            true,
                            AuthChoiceNone,
                            {0x05, 0x06, 0xD0, 0xC0, 0xB0, 0xA0},
                            {}},
                    LcpCase{"ZeroLengthOption", {0x01, 0x00, 0x05, 0xD4}, false, 0, {}, {}},
                    LcpCase{"OptionPastTheEnd", {0x04, 0x20, 0xC0}, false, 0, {}, {}},
                    LcpCase{"ShortMagic", {0x05, 0x04, 1, 2}, false, 0, {}, {}}),
    [](const testing::TestParamInfo<LcpCase> &info) { return std::string(info.param.Name); });

TEST(IpcpOptions, NakValuesRequestAndRejectAreTaken) {
  const Bytes nak = {0x03, 0x06, 10, 0, 0, 5, 0x81, 0x06, 10, 0, 0, 1, 0x83, 0x06, 10, 0, 0, 2, 0x02, 0x04, 0, 0x2D};
  IPCP_NAK_VERDICT verdict;
  ASSERT_TRUE(CheckIpcpNak(nak.data(), nak.size(), &verdict));
  EXPECT_TRUE(verdict.HaveAddress && verdict.HavePrimaryDns && verdict.HaveSecondaryDns);
  EXPECT_EQ(verdict.Address.Addr[3], 5);
  EXPECT_EQ(verdict.SecondaryDns.Addr[3], 2);
  EXPECT_EQ(Bytes(verdict.Reject.Bytes, verdict.Reject.Bytes + verdict.Reject.Length), (Bytes{0x02, 0x04, 0, 0x2D}));

  // The peer's own request: compression is rejected, its address noted.
  const Bytes request = {0x02, 0x06, 0x00, 0x2D, 0x0F, 0x01, 0x03, 0x06, 10, 0, 0, 1};
  IPCP_REQUEST_VERDICT asked;
  ASSERT_TRUE(CheckIpcpRequest(request.data(), request.size(), &asked));
  EXPECT_EQ(asked.PeerProposal.Addr[3], 1);
  EXPECT_EQ(Bytes(asked.Reject.Bytes, asked.Reject.Bytes + asked.Reject.Length),
            (Bytes{0x02, 0x06, 0x00, 0x2D, 0x0F, 0x01}));

  const Bytes reject = {0x81, 0x06, 0, 0, 0, 0, 0x83, 0x06, 0, 0, 0, 0};
  IPCP_REJECT_VERDICT refused;
  ASSERT_TRUE(CheckIpcpReject(reject.data(), reject.size(), &refused));
  EXPECT_TRUE(refused.PrimaryDnsRejected && refused.SecondaryDnsRejected && !refused.AddressRejected);

  const Bytes shortAddress = {0x03, 0x04, 10, 0};
  EXPECT_FALSE(CheckIpcpNak(shortAddress.data(), shortAddress.size(), &verdict));
}

TEST(PppoeTags, AppendStopsAtTheLimitAndTheWalkStaysInside) {
  std::vector<UINT8> frame(kPppoeMaxFrameSize, 0);
  const std::vector<UINT8> big(1476, 0x55);
  ASSERT_EQ(AppendTag(frame.data(), PppoeTagAcCookie, big.data(), static_cast<UINT16>(big.size())), EFI_SUCCESS);
  EXPECT_EQ(PppoeLength(frame.data()), 1480);
  // 1480 + 4 + 1 would be 1485 bytes of tags: refused, nothing changed.
  const UINT8 one = 1;
  EXPECT_EQ(AppendTag(frame.data(), PppoeTagHostUniq, &one, 1), EFI_ABORTED);
  EXPECT_EQ(PppoeLength(frame.data()), 1480);
  EXPECT_EQ(AppendTag(frame.data(), PppoeTagServiceName, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(PppoeLength(frame.data()), 1484);

  // A tag whose length runs past the payload fails the check.
  Bytes bad(20, 0);
  bad[14] = 0x11;
  const Bytes tags = {0x01, 0x01, 0x00, 0x09, 'B', 'I', 'O', 'S'};
  bad[19] = static_cast<UINT8>(tags.size());
  bad.insert(bad.end(), tags.begin(), tags.end());
  EXPECT_EQ(CheckPppoeHeader(bad.data(), bad.size()), EFI_SUCCESS);
  EXPECT_FALSE(CheckDiscoveryTags(bad.data()));
  bad[23] = 0x04;  // now it fits
  EXPECT_TRUE(CheckDiscoveryTags(bad.data()));
  EXPECT_EQ(CheckPppoeHeader(bad.data(), bad.size() - 1), EFI_ABORTED);
}

TEST(Md5, KnownDigests) {
  struct Case {
    std::string Input;
    Bytes Digest;
  };
  const Case cases[] = {
      {"", {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e}},
      {"abc", {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72}},
      // 56 bytes: the length no longer fits the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {0x82, 0x15, 0xef, 0x07, 0x96, 0xa2, 0x0b, 0xca, 0xaa, 0xe1, 0x16, 0xd3, 0x87, 0x6c, 0x66, 0x4a}},
  };
  for (const Case &c : cases) {
    UINT8 digest[kMd5DigestSize];
    Md5(reinterpret_cast<const UINT8 *>(c.Input.data()), c.Input.size(), digest);
    EXPECT_EQ(Bytes(digest, digest + kMd5DigestSize), c.Digest) << c.Input;
  }
}

}  // namespace
