// Signatures made once by another RSA implementation, so the verifiers are checked against an encoder that is
// not ours: a 2048-bit key with exponent 65537, and the message below signed with SHA-256 under PKCS#1 v1.5 and
// under PSS (MGF1 with SHA-256, 32-byte salt).
#pragma once

namespace rsa_vectors {

constexpr const char *kMessage = "Vorn Setup firmware image";
constexpr unsigned kExponent = 65537;

constexpr const char *kModulus =
    "ebc2c5a37a909eec842840fafbcfaa49fca4c3b5aec9d9793587b045d51dc9a1700c95d35be363ba63e50c6e838f9953"
    "43feda5bb3161ffae59614acc9b5e9d638ead0a5b40ac73e0898ff6c9ab966ecba667a37a0bde045aab153ff56ea1f95"
    "319e71e3b24b8ae32ce338c80c57936335421f43a9aad05e2e525971e962b9d4dcec4f059be736f715211d6199c76772"
    "965d092a02e371a335945a5490a7c758b6e79c3cdbb53d3a30d7e37dcce801ea82513f019f21fe07b86a99e0f611718c"
    "3f6a4579fb88e07fe6bd7b4bb11dc33ac5e0f8f158076feb04e54379e03c5fd44056be634be2d78b956556ad04d34cca"
    "c68208bd69d469aa9982e9d2fdda5119";

constexpr const char *kPkcs1Signature =
    "56bfa0b339cdce05fc600bb5d5069cc551d5586895effd92bda1b3d9d66d868d847e51dba95cdfe67f3d104082e5709b"
    "6f2ee5548beba822075cc44fc22ab833bb3a7a07781e107f5f69f190d7847555b7e6672c97b529dd2c1d77095a47fb4a"
    "2ca18f612c19882a6444913bb69e6037c690b7da0e1ce4ec3d12bd4fd60037be9bb6da18806b9400c8307313a8c0343c"
    "ead65d6ee211c3c94d2528fc93540ff4fc7e991efca836c40e870f3d6ba88df5b1183fe149d95dafb58e6a6cbb218ad1"
    "1639c912d38beb060d9a2682ef9bd80f0e7f66c5ce00aac3b1d7d5f3db9211f6cad11a106f1a20d14ae4a95cdd27388a"
    "3e7aef2d8f52777830b5720f5ee5e9ba";

constexpr const char *kPssSignature =
    "362a3c515bfd2f95feab8e966dd6bb91c69f44c8230c445a9a18a60685b7fe2dc08910c82225e939ac74194e076f29a4"
    "2e9ddd2d1f5520fdc00a24bed95732cd00e87ba5a5d9496912c0e38a6f92176c097dfdc53f0f5b7a30aa3fa23ea58ecb"
    "ad3b34c107c47b51f0edb0f9391625123941464b56fa30f4f5351e08d94b0d6fa86ca5b55d9c90101f63c4f0c9a165e9"
    "fb0e9b45e38f374d759d80736475abef1556e1f4cc87d1018fa553c363f64d8e9af6c1d7f73fe3dcda5c3f8fc106d080"
    "9c93814dc319cb6994175981f8f3e23de0fe3472520ca249d474f2e994e8969ddbc02ed33aca8d571ee5be28a2128adf"
    "59507fe2c5e1a931cbda87a7d24c46d5";

}  // namespace rsa_vectors
