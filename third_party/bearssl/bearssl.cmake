# BearSSL: the board's signature check and hashes. RSA (PKCS#1 v1.5 verification; signing and key generation for
# tests), the SHA family and MD5, HMAC and the HMAC-DRBG generator, the big-integer code under them, ASN.1 and PEM
# decoding, and the X.509 decoder for public keys. No TLS, no ciphers and no system entropy: a caller seeds the
# generator. vorn_rsa_verify.h adds yes-or-no checks for PKCS#1 v1.5 and PSS signatures.
set(bearssl_src ${VORN_THIRD_PARTY_SRC}/bearssl/src)
file(GLOB bearssl_sources CONFIGURE_DEPENDS
  ${bearssl_src}/codec/*.c ${bearssl_src}/int/*.c ${bearssl_src}/rsa/*.c ${bearssl_src}/mac/*.c)
foreach(file sha1 sha2small sha2big md5 md5sha1 multihash dig_oid dig_size mgf1)
  list(APPEND bearssl_sources ${bearssl_src}/hash/${file}.c)
endforeach()
list(APPEND bearssl_sources ${bearssl_src}/rand/hmac_drbg.c ${bearssl_src}/x509/x509_decoder.c
  ${bearssl_src}/x509/skey_decoder.c)
vorn_third_party(vorn_bearssl_code SOURCES ${bearssl_sources})
target_include_directories(vorn_bearssl_code PRIVATE ${bearssl_src})
target_include_directories(vorn_bearssl_code SYSTEM PUBLIC ${VORN_THIRD_PARTY_SRC}/bearssl/inc)

# The yes-or-no signature checks are ours (this BearSSL release has no PSS), so their warnings are errors.
add_library(vorn_rsa_verify STATIC ${CMAKE_CURRENT_LIST_DIR}/vorn_rsa_verify.c)
target_compile_options(vorn_rsa_verify PRIVATE ${VORN_WARNINGS})
target_include_directories(vorn_rsa_verify PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vorn_rsa_verify PUBLIC vorn_bearssl_code)
if(VORN_TARGET STREQUAL "firmware")
  target_link_libraries(vorn_rsa_verify PRIVATE vorn_libc_headers)
endif()

add_library(vorn_bearssl INTERFACE)
target_link_libraries(vorn_bearssl INTERFACE vorn_rsa_verify vorn_bearssl_code)
add_library(vorn::bearssl ALIAS vorn_bearssl)
