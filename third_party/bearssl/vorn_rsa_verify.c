// RSA signature checks. PSS follows EMSA-PSS verification (PKCS #1 v2.2, section 9.1.2) over the raw RSA
// operation. Every length comes from the signature or the key, both outside data, so each is checked before use.
#include "vorn_rsa_verify.h"

#include <string.h>

enum {
  kTrailer = 0xBC,        // the last byte of every encoded message
  kSaltSeparator = 0x01,  // between the zero padding and the salt
  kPrefixZeros = 8,       // M' starts with eight zero bytes
};

// Compares without an early exit, so the time taken does not tell how much of a digest matched.
static int SameBytes(const unsigned char *a, const unsigned char *b, size_t length) {
  unsigned char difference = 0;
  for (size_t i = 0; i < length; ++i) difference |= (unsigned char)(a[i] ^ b[i]);
  return difference == 0;
}

uint32_t VornRsaPkcs1Verify(const unsigned char *signature, size_t signature_length, const unsigned char *hash_oid,
                            const void *digest, size_t digest_length, const br_rsa_public_key *key) {
  unsigned char found[64];
  if (digest_length == 0 || digest_length > sizeof(found)) return 0;
  if (!br_rsa_pkcs1_vrfy_get_default()(signature, signature_length, hash_oid, digest_length, key, found)) return 0;
  return SameBytes(found, digest, digest_length);
}

static size_t DigestSize(const br_hash_class *hash) {
  return (hash->desc >> BR_HASHDESC_OUT_OFF) & BR_HASHDESC_OUT_MASK;
}

// The modulus length in bits, leading zero bytes and bits not counted.
static size_t ModulusBits(const br_rsa_public_key *key) {
  size_t i = 0;
  while (i < key->nlen && key->n[i] == 0) ++i;
  if (i == key->nlen) return 0;
  size_t bits = (key->nlen - i - 1) * 8;
  for (unsigned top = key->n[i]; top != 0; top >>= 1) ++bits;
  return bits;
}

// XORs `data` with MGF1(seed) under `hash`.
static void Mgf1Xor(unsigned char *data, size_t length, const br_hash_class *hash, const unsigned char *seed,
                    size_t seed_length) {
  const size_t digest_size = DigestSize(hash);
  unsigned char block[64];
  for (uint32_t counter = 0; length > 0; ++counter) {
    const unsigned char count[4] = {(unsigned char)(counter >> 24), (unsigned char)(counter >> 16),
                                    (unsigned char)(counter >> 8), (unsigned char)counter};
    br_hash_compat_context context;
    hash->init(&context.vtable);
    hash->update(&context.vtable, seed, seed_length);
    hash->update(&context.vtable, count, sizeof(count));
    hash->out(&context.vtable, block);
    const size_t n = length < digest_size ? length : digest_size;
    for (size_t i = 0; i < n; ++i) data[i] ^= block[i];
    data += n;
    length -= n;
  }
}

uint32_t VornRsaPssVerify(const unsigned char *signature, size_t signature_length, const br_hash_class *hash,
                          const void *digest, size_t salt_length, const br_rsa_public_key *key) {
  const size_t digest_size = DigestSize(hash);
  const size_t modulus_bits = ModulusBits(key);
  // MGF1 works in blocks of at most 64 bytes; larger digests are not in BearSSL either.
  if (digest_size == 0 || digest_size > 64 || modulus_bits < 2) return 0;
  const size_t modulus_bytes = (modulus_bits + 7) / 8;
  if (signature_length != modulus_bytes || signature_length > VORN_RSA_MAX_MODULUS_BYTES) return 0;

  // The raw operation leaves the encoded message in place; it also rejects a signature not below the modulus.
  unsigned char em[VORN_RSA_MAX_MODULUS_BYTES];
  memcpy(em, signature, signature_length);
  br_rsa_public_key trimmed = *key;
  trimmed.n = key->n + (key->nlen - modulus_bytes);
  trimmed.nlen = modulus_bytes;
  if (!br_rsa_public_get_default()(em, signature_length, &trimmed)) return 0;

  // The encoded message has one bit less than the modulus; when that frees the whole first byte, it must be zero.
  const size_t em_bits = modulus_bits - 1;
  const size_t em_length = (em_bits + 7) / 8;
  const unsigned char *encoded = em + (modulus_bytes - em_length);
  if (em_length < modulus_bytes && em[0] != 0) return 0;
  if (salt_length > em_length || em_length < digest_size + salt_length + 2) return 0;
  if (encoded[em_length - 1] != kTrailer) return 0;

  const size_t db_length = em_length - digest_size - 1;
  unsigned char db[VORN_RSA_MAX_MODULUS_BYTES];
  memcpy(db, encoded, db_length);
  const unsigned char *h = encoded + db_length;
  const unsigned unused_bits = (unsigned)(8 * em_length - em_bits);
  const unsigned char top_mask = (unsigned char)(0xFF >> unused_bits);
  if ((db[0] & ~top_mask) != 0) return 0;
  Mgf1Xor(db, db_length, hash, h, digest_size);
  db[0] &= top_mask;

  const size_t zeros = db_length - salt_length - 1;
  for (size_t i = 0; i < zeros; ++i) {
    if (db[i] != 0) return 0;
  }
  if (db[zeros] != kSaltSeparator) return 0;

  // H' = Hash(eight zeros || digest || salt) must be the H of the signature.
  static const unsigned char kZeros[kPrefixZeros] = {0};
  unsigned char expected[64];
  br_hash_compat_context context;
  hash->init(&context.vtable);
  hash->update(&context.vtable, kZeros, sizeof(kZeros));
  hash->update(&context.vtable, digest, digest_size);
  hash->update(&context.vtable, db + zeros + 1, salt_length);
  hash->out(&context.vtable, expected);
  return SameBytes(expected, h, digest_size);
}
