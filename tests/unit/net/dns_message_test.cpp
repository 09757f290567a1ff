// The DNS query and the check of its answer, as bytes: names that fit and those that do not, and answers that are
// accepted, refused, or shorter than they claim.
#include <gtest/gtest.h>

#include <vector>

#include "net/dns_message.h"

namespace {

std::vector<UINT8> Encoded(const DnsQuery &query) {
  return std::vector<UINT8>(query.Bytes, query.Bytes + query.Length);
}

TEST(DnsQuery, EncodesLabelsTypeAndClass) {
  DnsQuery query;
  ASSERT_TRUE(BuildDnsQuery("update.vorn.example", 0xBEEF, &query));
  const std::vector<UINT8> expected = {
      0xBE, 0xEF, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: RD, one question
      6,    'u',  'p',  'd',  'a',  't',  'e',  4,    'v',  'o',  'r',  'n',  7,
      'e',  'x',  'a',  'm',  'p',  'l',  'e',  0,    0x00, 0x01, 0x00, 0x01};
  EXPECT_EQ(Encoded(query), expected);
  EXPECT_EQ(query.NameLength, 20u);
}

TEST(DnsQuery, NameWithoutDotIsOneLabel) {
  DnsQuery query;
  ASSERT_TRUE(BuildDnsQuery("fwhost", 1, &query));
  EXPECT_EQ(query.Bytes[12], 6);
  EXPECT_EQ(query.Bytes[19], 0);
  EXPECT_EQ(query.Length, 12u + 7 + 1 + 4);
}

TEST(DnsQuery, RefusesNamesOutsideTheBuffer) {
  const std::string label31(31, 'a');
  const std::string label32(32, 'a');
  // 12 + 3 x 32 + 1 + 4 = 113 fits; four such labels do not.
  const std::string fits = label31 + "." + label31 + "." + label31;
  const std::string tooLong = fits + "." + label31;
  struct Case {
    std::string Name;
    bool Fits;
  } cases[] = {{fits, true},    {tooLong, false}, {label32, false}, {"", false},
               {"a..b", false}, {"host.", false}, {".host", false}};
  for (const Case &c : cases) {
    DnsQuery query;
    EXPECT_EQ(BuildDnsQuery(c.Name.c_str(), 7, &query), c.Fits) << c.Name;
  }
}

class DnsAnswer : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BuildDnsQuery("fw.vorn.example", 0x1234, &query_)); }

  // The query echoed as a reply (QR, RD, RA set) with the given answer count and records.
  std::vector<UINT8> Reply(UINT8 answers, const std::vector<std::vector<UINT8>> &records) const {
    std::vector<UINT8> reply = Encoded(query_);
    reply[2] = 0x81;
    reply[3] = 0x80;
    reply[7] = answers;
    for (const auto &record : records) reply.insert(reply.end(), record.begin(), record.end());
    return reply;
  }
  static std::vector<UINT8> Record(UINT16 type, std::vector<UINT8> data) {
    std::vector<UINT8> record = {
        0xC0, 0x0C, static_cast<UINT8>(type >> 8),        static_cast<UINT8>(type),       0, 1, 0, 0,
        0x0E, 0x10, static_cast<UINT8>(data.size() >> 8), static_cast<UINT8>(data.size())};
    record.insert(record.end(), data.begin(), data.end());
    return record;
  }
  bool Check(const std::vector<UINT8> &answer, EFI_IPv4_ADDRESS *address) const {
    return CheckDnsAnswer(query_, std::span<const UINT8>(answer.data(), answer.size()), address);
  }

  DnsQuery query_;
};

constexpr UINT16 kA = 1;
constexpr UINT16 kCname = 5;

TEST_F(DnsAnswer, TakesTheFirstARecord) {
  EFI_IPv4_ADDRESS address{};
  ASSERT_TRUE(Check(Reply(1, {Record(kA, {192, 0, 2, 10})}), &address));
  EXPECT_EQ(address.Addr[0], 192);
  EXPECT_EQ(address.Addr[3], 10);
}

TEST_F(DnsAnswer, SkipsACnameBeforeTheAddress) {
  EFI_IPv4_ADDRESS address{};
  const auto cname = Record(kCname, {3, 'c', 'd', 'n', 0xC0, 0x0C});
  ASSERT_TRUE(Check(Reply(2, {cname, Record(kA, {198, 51, 100, 7})}), &address));
  EXPECT_EQ(address.Addr[0], 198);
  EXPECT_EQ(address.Addr[3], 7);
}

TEST_F(DnsAnswer, RefusesWhatIsNotAnAddressAnswer) {
  const auto a = Record(kA, {192, 0, 2, 10});
  auto wrongId = Reply(1, {a});
  wrongId[1] ^= 1;
  auto noRecursion = Reply(1, {a});
  noRecursion[3] = 0;
  auto twoQuestions = Reply(1, {a});
  twoQuestions[5] = 2;
  auto otherName = Reply(1, {a});
  otherName[14] = 'x';
  // An A record whose data is not four bytes is no address, even with four bytes behind it.
  auto longA = Reply(1, {Record(kA, {192, 0, 2, 10, 1, 2})});
  // The count says two records but the datagram ends inside the second one.
  const auto whole = Reply(2, {Record(kCname, {0xC0, 0x0C}), a});
  const std::vector<UINT8> cut(whole.begin(), whole.end() - 3);
  const std::vector<UINT8> tooShort = {0x12, 0x34, 0x81};
  const std::vector<std::vector<UINT8>> refused = {wrongId,      noRecursion, twoQuestions,
                                                   otherName,    longA,       Reply(1, {Record(kCname, {0xC0, 0x0C})}),
                                                   Reply(0, {}), cut,         tooShort};
  for (size_t i = 0; i < refused.size(); ++i) {
    EFI_IPv4_ADDRESS address = {{9, 9, 9, 9}};
    EXPECT_FALSE(Check(refused[i], &address)) << "case " << i;
    EXPECT_EQ(address.Addr[0], 9) << "case " << i;
  }
}

TEST_F(DnsAnswer, CountsRecordsByTheLowByteOfTheCount) {
  // 257 records announced: the low byte says 1, so only the CNAME is looked at.
  auto answer = Reply(1, {Record(kCname, {0xC0, 0x0C}), Record(kA, {192, 0, 2, 10})});
  answer[6] = 1;
  EFI_IPv4_ADDRESS address{};
  EXPECT_FALSE(Check(answer, &address));
  answer[7] = 2;
  EXPECT_TRUE(Check(answer, &address));
}

}  // namespace
