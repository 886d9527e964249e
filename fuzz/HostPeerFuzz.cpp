// The host peer answers whatever the bus delivers: any sequence of request
// frames must be answered or dropped without a crash, a leak, undefined
// behaviour, a hang, or a file touched outside its root. The root holds a
// file, a directory and links out of it (to a file, a directory and a
// missing file); after every input the outside must be as it was.
//
// Input: frames, each a length byte (its value modulo 505 is the payload
// length, cut to what is left) and the payload.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ieee1394/IlinkHostPeer.h"

namespace hostpeerfuzz {

namespace {
namespace fs = std::filesystem;

const fs::path& Base()
{
    static const fs::path base = fs::temp_directory_path() / ("zov-fuzz-peer-" + std::to_string(::getpid()));
    return base;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh root beside an outside directory.
void MakeRoot()
{
    const fs::path root = Base() / "root";
    const fs::path outside = Base() / "outside";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "Dir");
    fs::create_directories(outside / "dir");
    std::ofstream(root / "File.txt") << "0123456789";
    std::ofstream(outside / "secret.txt") << "outside";
    std::ofstream(outside / "dir" / "secret.txt") << "outside";
    fs::create_symlink(outside / "secret.txt", root / "link_file");
    fs::create_symlink(outside / "dir", root / "link_dir");
    fs::create_symlink(outside / "missing.txt", root / "dangling");
    fs::create_symlink("File.txt", root / "inside_link");
}

bool OutsideUntouched()
{
    const fs::path outside = Base() / "outside";
    std::error_code ec;
    return ReadAll(outside / "secret.txt") == "outside" && ReadAll(outside / "dir" / "secret.txt") == "outside" &&
           !fs::exists(outside / "missing.txt", ec) && !fs::exists(Base() / "missing.txt", ec);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint32_t runs = 0;
    if (runs++ % 256 == 0) MakeRoot();
    if (size > 64 * 1024) return 0;

    {
        CIlinkHostPeer peer((Base() / "root").string());
        peer.Start();
        size_t at = 0;
        while (at < size) {
            const size_t length = std::min<size_t>(data[at] % 505, size - at - 1);
            ++at;
            // The module's frame: its okay word, the big-endian length, the payload.
            uint8_t frame[8 + 504] = {1, 0, 0, 0};
            frame[4] = 0;
            frame[5] = 0;
            frame[6] = uint8_t(length >> 8);
            frame[7] = uint8_t(length);
            std::memcpy(frame + 8, data + at, length);
            at += length;
            peer.OnConsoleWrite(CIlinkHostPeer::kWindowHigh, 0, frame, uint32_t(8 + length));
            // Each reply takes the module's okay word: give one until all is answered.
            const uint8_t okay[4] = {1, 0, 0, 0};
            while (!peer.WaitAnswered(0)) {
                peer.OnConsoleWrite(CIlinkHostPeer::kWindowHigh, 0, okay, 4);
                std::this_thread::yield();
            }
        }
        peer.Stop();
    }
    if (!OutsideUntouched()) __builtin_trap();
    return 0;
}

}  // namespace hostpeerfuzz
