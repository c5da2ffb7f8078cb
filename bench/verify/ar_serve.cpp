// For the verify benchmark: computes the true AccurateRip checksums of the disc in drive D (as the
// database would hold them), then serves that entry over HTTP on 127.0.0.1 until killed. Prints the
// port on its first line. Nothing leaves the machine.
#include "disc/drive_access.h"
#include "verify/accuraterip_reply.h"
#include "verify/track_checksums.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace vlr::verify;

namespace {

std::string le32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

std::string entryFor(DriveLetter letter, std::string& path)
{
    vlr::DriveHandle drive(vlr::OpenDrive(letter));
    vlr::TocHandle toc(drive ? vlr::ReadDiscToc(drive.get()) : nullptr);
    const auto disc = toc ? layoutOf(*toc) : std::nullopt;
    if (!disc)
        return {};
    const AccurateRipId id = accurateRipId(*disc);
    path = "/accuraterip/" + id.path();
    const auto audio = audioTrackIndexes(*disc);
    std::string v1
        = std::string(1, static_cast<char>(audio.size())) + le32(id.id1) + le32(id.id2) + le32(id.freedb);
    std::string v2 = v1;
    std::vector<uint8_t> buffer(VLR_SECTOR_SIZE);
    for (size_t k = 0; k < audio.size(); ++k) {
        const uint32_t start = disc->tracks[audio[k]].start, sectors = trackSectors(*disc, audio[k]);
        TrackChecksums sums(k == 0, k + 1 == audio.size(), uint64_t { sectors } * kSamplesPerSector);
        for (uint32_t s = 0; s < sectors; ++s) {
            drive->ReadSectors(start + s, 1, buffer.data());
            sums.feed(buffer.data(), buffer.size());
        }
        v1 += std::string(1, 10) + le32(sums.arV1()) + le32(sums.frame450());
        v2 += std::string(1, 20) + le32(sums.arV2()) + le32(0);
    }
    return v1 + v2;
}

} // namespace

int main()
{
    std::string path;
    const std::string body = entryFor('D', path);
    if (body.empty()) {
        std::fprintf(stderr, "ar_serve: no disc in drive D (set VELLORA_DRIVES)\n");
        return 1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("ar_serve");
        return 1;
    }
    std::printf("%d\n", ntohs(addr.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int c = ::accept(fd, nullptr, nullptr);
        if (c < 0)
            continue;
        std::string request;
        char chunk[2048];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t n = ::read(c, chunk, sizeof chunk);
            if (n <= 0)
                break;
            request.append(chunk, static_cast<size_t>(n));
        }
        const bool hit = request.rfind("GET " + path + " ", 0) == 0;
        const std::string answer = hit ? "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size())
                + "\r\nConnection: close\r\n\r\n" + body
                                       : std::string("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        for (size_t done = 0; done < answer.size();) {
            const ssize_t n = ::write(c, answer.data() + done, answer.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(c);
    }
}
