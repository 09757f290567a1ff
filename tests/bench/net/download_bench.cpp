// Downloads a ZIP of 4 MiB and of 16 MiB from a server on the fake adapter that sends full Ethernet-sized
// segments, unpacks and checks it, and prints the time of each and their ratio as `name value unit` lines.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "protocols/network_clients.h"
#include "tests/fake_uefi/fake_network.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/unit/net/zip_builder.h"

namespace {

constexpr size_t kMiB = 1 << 20;
constexpr size_t kSegment = 1460;
constexpr int kRuns = 3;

// Milliseconds of the fastest of kRuns downloads of an image of `size` bytes; 0 when one fails.
double DownloadMs(size_t size) {
  const std::vector<UINT8> zip = MakeZip("BENCH.CAP", ImageBytes(size));
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(zip.size()) + "\r\n\r\n" +
                               std::string(zip.begin(), zip.end());
  double best = 0;
  for (int run = 0; run < kRuns; ++run) {
    fake_uefi::FakeUefi uefi;
    fake_uefi::FakeNetwork network(uefi);
    network.OnTcpData([&](fake_uefi::TcpPeer &peer) {
      peer.SegmentSize = kSegment;
      peer.Send(response);
    });
    HttpClientProtocol.ImageHandle = uefi.ImageHandle();
    gResolvedServerAddress = {{192, 0, 2, 80}};
    const EFI_IPv4_ADDRESS station = {{192, 0, 2, 15}};
    const EFI_IPv4_ADDRESS mask = {{255, 255, 255, 0}};
    HTTP_HANDLE *http = nullptr;
    if (HttpClientProtocol.HTTPInit(&HttpClientProtocol, &http, &station, &mask) != EFI_SUCCESS) return 0;
    EFI_STATUS status = HttpClientProtocol.HTTPConnect(&HttpClientProtocol, network.Controller(), nullptr, http);
    DownloadProtocol.CurrentHttpHandle = http;
    VOID *image = nullptr;
    UINT64 imageSize = 0;
    const auto start = std::chrono::steady_clock::now();
    if (status == EFI_SUCCESS)
      status = DownloadProtocol.DownloadFile(&DownloadProtocol, "dl.vorn.example", "/b.zip", TRUE, FALSE, &image,
                                             &imageSize);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ReleaseHttpClient();
    FreeHttpHandle(http);
    DownloadProtocol.CurrentHttpHandle = nullptr;
    if (status != EFI_SUCCESS || imageSize != size) return 0;
    if (run == 0 || ms < best) best = ms;
  }
  return best;
}

}  // namespace

int main() {
  const double small = DownloadMs(4 * kMiB);
  const double large = DownloadMs(16 * kMiB);
  if (small <= 0 || large <= 0) {
    std::fprintf(stderr, "net_bench: a download failed\n");
    return 1;
  }
  std::printf("net_download_4mib %.1f ms\n", small);
  std::printf("net_download_16mib %.1f ms\n", large);
  std::printf("net_download_16mib_over_4mib %.2f x\n", large / small);
  return large / small <= 5.0 ? 0 : 1;
}
