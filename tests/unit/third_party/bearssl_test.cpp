// BearSSL's hash and RSA code as the board's signature check uses them, and our yes-or-no checks on top:
// signatures from another implementation (rsa_vectors.h) and from a key pair generated here.
#include <gtest/gtest.h>
#include <vorn_rsa_verify.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "rsa_vectors.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Two digits make one byte, so "e3b0" gives {0xE3, 0xB0}. The bound i + 1 < size() drops an odd
// last digit and makes "" an empty result.
Bytes FromHex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes Sha256(const void *data, size_t length) {
  // br_sha256_out writes its 32 bytes through a bare pointer, so the vector needs its full size
  // before the call.
  Bytes digest(br_sha256_SIZE);
  br_sha256_context context;
  br_sha256_init(&context);
  br_sha256_update(&context, data, length);
  br_sha256_out(&context, digest.data());
  return digest;
}

// Hashes size() bytes, so the terminating zero of a literal is not part of the message.
Bytes Sha256(const std::string &text) {
  return Sha256(text.data(), text.size());
}

TEST(BearSsl, Sha256MatchesTheStandardsVectorsAlsoInPieces) {
  EXPECT_EQ(Sha256(""), FromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
  EXPECT_EQ(Sha256("abc"), FromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  // 56 characters: with the padding byte and the 8-byte length that is 65, one more than a 64-byte
  // block, so the padding spills into a second block.
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256(two_blocks), FromHex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
  const std::string long_text(200, 'v');
  const Bytes whole = Sha256(long_text);
  // The splits are 0, 13, 26 and so on up to 195. Split 0 passes an empty first piece, and the
  // later ones leave a partly filled 64-byte block between the two updates.
  for (size_t split = 0; split <= long_text.size(); split += 13) {
    br_sha256_context context;
    br_sha256_init(&context);
    br_sha256_update(&context, long_text.data(), split);
    br_sha256_update(&context, long_text.data() + split, long_text.size() - split);
    Bytes digest(br_sha256_SIZE);
    br_sha256_out(&context, digest.data());
    EXPECT_EQ(digest, whole) << split;
  }
}

// The public key of rsa_vectors.h.
struct VectorKey {
  Bytes modulus = FromHex(rsa_vectors::kModulus);
  // 65537 is 0x010001, stored big-endian as BearSSL expects its key numbers.
  unsigned char exponent[3] = {0x01, 0x00, 0x01};
  // Holds pointers into the two members above, so it must stay declared after them. A copied
  // VectorKey would still point into the original's modulus and exponent.
  br_rsa_public_key key{modulus.data(), modulus.size(), exponent, sizeof(exponent)};
};

TEST(BearSsl, SignaturesFromAnotherImplementationVerify) {
  // VectorKey spells the exponent out as bytes, so a header with another exponent has to stop the
  // build here.
  static_assert(rsa_vectors::kExponent == 65537);
  VectorKey v;
  const Bytes digest = Sha256(rsa_vectors::kMessage);
  const Bytes pkcs1 = FromHex(rsa_vectors::kPkcs1Signature);
  const Bytes pss = FromHex(rsa_vectors::kPssSignature);
  EXPECT_EQ(VornRsaPkcs1Verify(pkcs1.data(), pkcs1.size(), BR_HASH_OID_SHA256, digest.data(), digest.size(), &v.key),
            1u);
  // The 32 is the salt length. The signature does not carry it openly, so the caller has to state
  // it.
  EXPECT_EQ(VornRsaPssVerify(pss.data(), pss.size(), &br_sha256_vtable, digest.data(), 32, &v.key), 1u);

  // Another message, the other scheme, another salt length: each is a no.
  const Bytes other = Sha256(std::string(rsa_vectors::kMessage) + ".");
  EXPECT_EQ(VornRsaPkcs1Verify(pkcs1.data(), pkcs1.size(), BR_HASH_OID_SHA256, other.data(), other.size(), &v.key), 0u);
  EXPECT_EQ(VornRsaPssVerify(pss.data(), pss.size(), &br_sha256_vtable, other.data(), 32, &v.key), 0u);
  EXPECT_EQ(VornRsaPkcs1Verify(pss.data(), pss.size(), BR_HASH_OID_SHA256, digest.data(), digest.size(), &v.key), 0u);
  EXPECT_EQ(VornRsaPssVerify(pkcs1.data(), pkcs1.size(), &br_sha256_vtable, digest.data(), 32, &v.key), 0u);
  EXPECT_EQ(VornRsaPssVerify(pss.data(), pss.size(), &br_sha256_vtable, digest.data(), 20, &v.key), 0u);
}

// Knobs for the PSS encoder below, each breaking one rule of the encoding.
struct PssFaults {
  // The defaults give a valid encoding. PssEncodingsThatBreakARuleAreRefused fills these fields by
  // position, so their order matters.
  unsigned char trailer = 0xBC;
  unsigned char separator = 0x01;
  bool padding_not_zero = false;
  bool top_bit_set = false;
};

// A 2048-bit key pair made once for the suite from a fixed seed, so every run uses the same key.
class GeneratedKey : public ::testing::Test {
 protected:
  // The generated key structures point into the static buffers below, which therefore have to last
  // as long as the suite's tests.
  static void SetUpTestSuite() {
    br_hmac_drbg_context random;
    const char seed[] = "key pair for the signature tests";
    // sizeof counts the terminating zero too, so that byte is part of the seed. Changing the text
    // or its length gives another key.
    br_hmac_drbg_init(&random, &br_sha256_vtable, seed, sizeof(seed));
    ASSERT_EQ(
        br_rsa_i31_keygen(&random.vtable, &private_key_, private_buffer_, &public_key_, public_buffer_, kBits, 65537),
        1u);
  }

  // Takes the digest, not the message. The signature is as long as the modulus, 2048 / 8 = 256
  // bytes.
  static Bytes SignPkcs1(const Bytes &digest) {
    Bytes signature(kBits / 8);
    EXPECT_EQ(br_rsa_i31_pkcs1_sign(BR_HASH_OID_SHA256, digest.data(), digest.size(), &private_key_, signature.data()),
              1u);
    return signature;
  }

  // An EMSA-PSS encoding with SHA-256 and MGF1, broken as `faults` asks, then the private-key operation.
  static Bytes SignPss(const Bytes &digest, const Bytes &salt, const PssFaults &faults = PssFaults()) {
    const size_t em_length = kBits / 8;  // one bit shorter than the modulus, which here is a byte multiple
    // The hashed block is eight zero bytes, then the digest, then the salt.
    Bytes prime(8, 0);
    prime.insert(prime.end(), digest.begin(), digest.end());
    prime.insert(prime.end(), salt.begin(), salt.end());
    const Bytes h = Sha256(prime.data(), prime.size());
    // 256 - 32 - 1 = 223 bytes remain for zero padding, separator and salt, so a salt may have at
    // most 222 bytes before the index below wraps.
    const size_t db_length = em_length - h.size() - 1;
    Bytes db(db_length, 0);
    // With a 32-byte salt the separator lands at 223 - 32 - 1 = 190, the zeros fill 0 to 189 and
    // the salt 191 to 222.
    db[db_length - salt.size() - 1] = faults.separator;
    std::copy(salt.begin(), salt.end(), db.end() - static_cast<std::ptrdiff_t>(salt.size()));
    // Byte 3 lies in the zero padding. It is changed before the mask goes on, so it shows up once
    // a verifier has taken the mask off.
    if (faults.padding_not_zero) db[3] = 1;
    // MGF1: each round hashes h followed by the counter as four big-endian bytes. 223 bytes take
    // seven rounds, the last one using 31 of its 32 mask bytes.
    for (uint32_t counter = 0, done = 0; done < db_length; ++counter) {
      Bytes seed = h;
      for (int shift = 24; shift >= 0; shift -= 8) seed.push_back(static_cast<unsigned char>(counter >> shift));
      const Bytes mask = Sha256(seed.data(), seed.size());
      for (size_t i = 0; i < mask.size() && done < db_length; ++i) db[done++] ^= mask[i];
    }
    // The encoding has 2047 bits, so the top bit of its 256 bytes must be clear. The fault below
    // sets it afterwards, or this line would wipe it.
    db[0] &= 0x7F;
    if (faults.top_bit_set) db[0] |= 0x80;
    Bytes em = db;
    em.insert(em.end(), h.begin(), h.end());
    em.push_back(faults.trailer);
    // The private-key operation works in place: em goes in as the encoding and comes out as the
    // signature.
    EXPECT_EQ(br_rsa_private_get_default()(em.data(), &private_key_), 1u);
    return em;
  }

  static constexpr unsigned kBits = 2048;
  static inline unsigned char private_buffer_[BR_RSA_KBUF_PRIV_SIZE(kBits)];
  static inline unsigned char public_buffer_[BR_RSA_KBUF_PUB_SIZE(kBits)];
  static inline br_rsa_private_key private_key_;
  static inline br_rsa_public_key public_key_;
};

TEST_F(GeneratedKey, Pkcs1SignaturesVerifyAndAnyChangeIsRefused) {
  const Bytes digest = Sha256("setup.efi, version 1");
  Bytes signature = SignPkcs1(digest);
  EXPECT_EQ(VornRsaPkcs1Verify(signature.data(), signature.size(), BR_HASH_OID_SHA256, digest.data(), digest.size(),
                               &public_key_),
            1u);
  // BearSSL's own verifier only hands back the digest it finds; it is the comparison that refuses another message.
  const Bytes other = Sha256("setup.efi, version 2");
  Bytes found(32);
  EXPECT_EQ(br_rsa_pkcs1_vrfy_get_default()(signature.data(), signature.size(), BR_HASH_OID_SHA256, 32, &public_key_,
                                            found.data()),
            1u);
  EXPECT_EQ(found, digest);
  EXPECT_EQ(VornRsaPkcs1Verify(signature.data(), signature.size(), BR_HASH_OID_SHA256, other.data(), other.size(),
                               &public_key_),
            0u);
  // First, middle and last byte: 0, 128 and 255. The XOR flips one bit, so the damaged byte is
  // sure to differ.
  for (size_t position : {size_t{0}, signature.size() / 2, signature.size() - 1}) {
    Bytes damaged = signature;
    damaged[position] ^= 0x10;
    EXPECT_EQ(VornRsaPkcs1Verify(damaged.data(), damaged.size(), BR_HASH_OID_SHA256, digest.data(), digest.size(),
                                 &public_key_),
              0u)
        << position;
  }
  EXPECT_EQ(VornRsaPkcs1Verify(signature.data(), signature.size() - 1, BR_HASH_OID_SHA256, digest.data(), digest.size(),
                               &public_key_),
            0u);
}

TEST_F(GeneratedKey, PssSignaturesVerifyForEverySaltLength) {
  const Bytes digest = Sha256("setup.efi, version 1");
  // Length 0 puts the separator in the last byte of the block, with no salt behind it.
  for (size_t salt_length : {0, 20, 32, 64}) {
    const Bytes salt(salt_length, 0x3C);
    const Bytes signature = SignPss(digest, salt);
    EXPECT_EQ(VornRsaPssVerify(signature.data(), signature.size(), &br_sha256_vtable, digest.data(), salt_length,
                               &public_key_),
              1u)
        << salt_length;
    // One byte more moves the expected separator one place forward, onto zero padding, so the same
    // signature has to fail.
    EXPECT_EQ(VornRsaPssVerify(signature.data(), signature.size(), &br_sha256_vtable, digest.data(), salt_length + 1,
                               &public_key_),
              0u)
        << salt_length;
  }
}

TEST_F(GeneratedKey, PssEncodingsThatBreakARuleAreRefused) {
  const Bytes digest = Sha256("setup.efi, version 1");
  const Bytes salt(32, 0x77);
  struct Case {
    const char *name;
    PssFaults faults;
  };
  // Each case breaks one rule and keeps the other fields valid, so a refusal can be traced to that
  // rule.
  const Case cases[] = {
      {"trailer", {0xBD, 0x01, false, false}},
      {"separator", {0xBC, 0x02, false, false}},
      {"padding", {0xBC, 0x01, true, false}},
      {"bit above the encoding", {0xBC, 0x01, false, true}},
  };
  for (const Case &c : cases) {
    const Bytes signature = SignPss(digest, salt, c.faults);
    EXPECT_EQ(VornRsaPssVerify(signature.data(), signature.size(), &br_sha256_vtable, digest.data(), salt.size(),
                               &public_key_),
              0u)
        << c.name;
  }
  // A value not below the modulus is no signature at all.
  const Bytes too_large(public_key_.nlen, 0xFF);
  EXPECT_EQ(
      VornRsaPssVerify(too_large.data(), too_large.size(), &br_sha256_vtable, digest.data(), salt.size(), &public_key_),
      0u);
  // A salt so long that nothing else would fit.
  const Bytes signature = SignPss(digest, salt);
  // The signature is valid and only the stated length is wrong. 256 - 32 - 256 - 2 is below zero,
  // which unsigned arithmetic would turn into a huge padding length.
  EXPECT_EQ(VornRsaPssVerify(signature.data(), signature.size(), &br_sha256_vtable, digest.data(), public_key_.nlen,
                             &public_key_),
            0u);
}

}  // namespace
