#pragma once
// Decoder of the LZRW1-KH chunks that older bundles carry in their "ECS" segments.

#include <cstdint>
#include <QByteArray>

namespace ru4::LZRW1KH {

// Largest number of bytes one chunk decodes to.
inline constexpr int ChunkSize = 32768;
// Size of the decoder's buffers: a chunk plus the slack the original encoder allowed for.
inline constexpr int BufferSize = ChunkSize + 15;
// First byte of a chunk that holds its data as it is.
inline constexpr std::uint8_t FlagCopied = 0x80;
// First byte the encoder writes for a compressed chunk (any value but FlagCopied is read so).
inline constexpr std::uint8_t FlagCompressed = 0x40;

// Decodes one chunk of `size` bytes into `out`, which has room for `capacity` bytes.
// Returns the number of bytes produced, or -1 when the chunk is damaged: an item runs past
// the chunk's end, a copy reaches before the start of the output, or the output would exceed
// `capacity`. Never reads or writes outside the two buffers.
int Decompress(const std::uint8_t *chunk, int size, std::uint8_t *out, int capacity);

// Convenience form; an empty result with ok == false marks a damaged chunk.
QByteArray Decompress(const QByteArray &chunk, bool *ok = nullptr);

}  // namespace ru4::LZRW1KH
