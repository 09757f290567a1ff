// RSA signature checks that answer yes or no. BearSSL's PKCS#1 v1.5 verifier hands back the digest it finds in the
// signature and leaves the comparison to the caller, a step easy to forget; the release the driver is built from
// has no PSS verifier at all. Both checks here take the expected digest and compare it themselves.
#pragma once

#include <bearssl.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The largest modulus BearSSL's RSA code handles, in bytes.
#define VORN_RSA_MAX_MODULUS_BYTES 512

// 1 when `signature` is a valid PKCS#1 v1.5 signature, under `key`, of the message whose digest is `digest`,
// with `hash_oid` the encoded object identifier of the digest's hash (BR_HASH_OID_SHA256 and the like); 0
// otherwise, also for any malformed input.
uint32_t VornRsaPkcs1Verify(const unsigned char *signature, size_t signature_length, const unsigned char *hash_oid,
                            const void *digest, size_t digest_length, const br_rsa_public_key *key);

// 1 when `signature` is a valid PSS signature, under `key`, of the message whose digest by `hash` is `digest`,
// with MGF1 over the same hash and a salt of `salt_length` bytes; 0 otherwise, also for any malformed input.
// The signature must be exactly as long as the modulus.
uint32_t VornRsaPssVerify(const unsigned char *signature, size_t signature_length, const br_hash_class *hash,
                          const void *digest, size_t salt_length, const br_rsa_public_key *key);

#ifdef __cplusplus
}
#endif
