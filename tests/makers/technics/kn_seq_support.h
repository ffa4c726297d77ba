// KN songs built in code: a song block with its tracks written as block chains by our own
// chain writer, and the sequencer files of it written by our own writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv::technicstest {

// One song in song block 0 of a ten-block header, and its sequence data.
class KnSong {
public:
    KnSong() : header_(kKnSongHeaderBytes + 1, 0) {
        for (int t = 0; t < 16; ++t) MarkKnTrackAbsent(header_, 0, t);
    }
    // Appends track t of the type with the stream (an end code 0x82 added) as a new chain.
    KnSong& Track(int t, std::uint8_t type, std::vector<std::uint8_t> stream) {
        stream.push_back(0x82);
        const std::int32_t blocks = static_cast<std::int32_t>((stream.size() - 1) / kKnSeqPayloadBytes + 1);
        stream.resize(static_cast<std::size_t>(blocks) * kKnSeqPayloadBytes, 0);
        data_.resize(static_cast<std::size_t>(used_ + blocks) * kKnSeqBlockBytes, 0);
        WriteKnTrackChain(t, stream, blocks, used_, data_, header_, 1792);
        header_[32 + static_cast<std::size_t>(t)] = type;
        const std::size_t byte = static_cast<std::size_t>(t) / 8;
        header_[30 + byte] = static_cast<std::uint8_t>(header_[30 + byte] | (1 << (t % 8)));
        header_[200 + byte] = static_cast<std::uint8_t>(header_[200 + byte] | (1 << (t % 8)));
        return *this;
    }
    KnSong& Byte(std::size_t at, std::uint8_t value) {
        header_[at] = value;
        return *this;
    }
    std::vector<std::uint8_t>& Header() { return header_; }
    std::vector<std::uint8_t>& Data() { return data_; }
    std::int32_t Blocks() const { return used_; }

    // The header file bytes of a model: 1024 below KN3000, else the ten blocks.
    std::vector<std::uint8_t> HeaderFile(std::uint8_t model) const {
        const std::size_t n = model >= kKn3000 ? kKnSongHeaderBytes : kKnOlderHeaderBytes;
        return std::vector<std::uint8_t>(header_.begin(), header_.begin() + static_cast<std::ptrdiff_t>(n));
    }

private:
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> data_;
    std::int32_t used_ = 0;
};

// The file's bytes in FileBuffer as the file reader leaves them.
inline void PutFile(const std::vector<std::uint8_t>& bytes) {
    FileBuffer = bytes;
    FileBuffer.resize(bytes.size() + kFileGuardBytes, 0);
    FileSize = static_cast<std::int32_t>(bytes.size());
}

// A 6-byte note of the stream at the step.
inline std::vector<std::uint8_t> Note(std::uint8_t step, std::uint8_t key, std::uint8_t velocity, std::uint8_t low = 48,
                                      std::uint8_t high = 0) {
    return {0x90, step, key, velocity, low, high};
}

inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace qv::technicstest
