#include "file_codec.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "lzw12/lzw12.hpp"
#include "messages.h"
#include "platform.h"
#include "progress_meter.h"

namespace lzw12 {

namespace {

// A pipe on either side is widened to this, and reads and writes come in blocks that fill it.
constexpr std::size_t PIPE_BYTES = std::size_t{1} << 20;
constexpr std::size_t READ_BYTES = PIPE_BYTES;
// Room for all a read compresses to, so one call takes it all.
constexpr std::size_t COMPRESSED_ROOM = max_compressed_size(READ_BYTES);
constexpr std::size_t DECOMPRESSED_ROOM = PIPE_BYTES;
constexpr std::uint64_t BYTES_PER_KILOBYTE = 1024;
// 682 codes of 12 bits are 8,184 bits: about one kilobyte of compressed input.
constexpr std::uint64_t CODES_PER_KILOBYTE = 682;

// A large output is set writing to the disk as it grows, so that the flush that keeps it waits
// only for the last of it.
constexpr std::uint64_t WRITING_STARTED_EVERY = std::uint64_t{32} << 20;

// The kernel copies to and from a page-aligned buffer faster than one a few bytes off.
constexpr std::size_t PAGE_BYTES = 4096;

// The buffers live on the heap: together they are larger than a stack should hold.
template <std::size_t OUTPUT_BYTES> struct buffers {
  alignas(PAGE_BYTES) std::array<std::byte, READ_BYTES> input;
  alignas(PAGE_BYTES) std::array<std::byte, OUTPUT_BYTES> output;
};

void widen_pipes(const input_file& input, std::FILE* output) {
  platform::widen_if_pipe(input.descriptor(), PIPE_BYTES);
  platform::widen_if_pipe(fileno(output), PIPE_BYTES);
}

// Reads the next block of `input`: the bytes read, none at the end of the input. A failed read
// ends the input too, and is noted in `why`.
std::span<const std::byte> read_block(const input_file& input, std::span<std::byte> block,
                                      verdict& why) {
  const std::ptrdiff_t got = platform::read_some(input.descriptor(), block);
  if (got >= 0) {
    return block.first(static_cast<std::size_t>(got));
  }
  why = {verdict::side::input, errno, nullptr};
  return {};
}

// Hands `produced` output bytes to the stream; false once a write has failed (noted in
// `why`), so that nothing more is read.
bool store(std::span<const std::byte> bytes, std::size_t produced, std::FILE* output,
           verdict& why) {
  // Nothing to hand: an empty buffer may have no memory at all, which fwrite must not see.
  if (produced == 0 || std::fwrite(bytes.data(), 1, produced, output) == produced) {
    return true;
  }
  why = {verdict::side::output, errno, nullptr};
  return false;
}

void flush(std::FILE* output, verdict& why) {
  if (std::fflush(output) != 0) {
    why = {verdict::side::output, errno, nullptr};
  }
}

// Where a regular input's reading began, so that a change while it is read shows: in its size
// or modification time since it was opened, or in where its end lies from there. A file whose
// stated size is no guide (the system's own, or one that states 0 and keeps it, as those under
// /proc do) is read as a stream, to its end.
class input_extent {
public:
  explicit input_extent(const input_file& input)
      : input_(input), offset_(input.regular() ? platform::position(input.descriptor()) : 0) {}

  // Whether a regular input's size and modification time are still what they were.
  [[nodiscard]] bool unchanged() const {
    if (!input_.regular()) {
      return true;
    }
    const std::optional<platform::file_status> end = platform::status_of(input_.descriptor());
    const platform::file_status& start = *input_.status();
    return end && offset_ >= 0 && end->size == start.size && end->modified == start.modified;
  }

  // Whether a regular input is still as it was, and ends where `taken` bytes took it.
  [[nodiscard]] bool unchanged_after(std::uint64_t taken) const {
    if (!input_.regular()) {
      return true;
    }
    const platform::file_status& start = *input_.status();
    const bool size_no_guide = !start.size_is_content || start.size == 0;
    return unchanged() &&
           (size_no_guide || start.size == static_cast<std::uint64_t>(offset_) + taken);
  }

private:
  const input_file& input_;
  std::int64_t offset_;
};

// Ends the codec's work: its last output, written out until there is none left or a write
// fails (noted in `fault`). The last step's outcome.
template <typename Codec>
result finish_into(Codec& codec, std::span<std::byte> room, std::FILE* output, verdict& fault) {
  step done{};
  do {
    done = codec.finish(room);
  } while (store(room, done.produced, output, fault) && done.outcome == result::output_full);
  return done.outcome;
}

// A decompression's kilobyte count, one per 682 codes counted: every code read but the
// stream's first, and one more for the read that found the end right after a 4095.
std::uint64_t kilobytes_decompressed(const decoder& unpacker) {
  const std::uint64_t codes = unpacker.codes_read();
  const std::uint64_t counted = codes == 0 ? 0 : codes - 1 + (unpacker.ended_after_reset() ? 1 : 0);
  return counted / CODES_PER_KILOBYTE;
}

// Why the decoder stopped at a fault of the stream.
const char* reason_for(result outcome) {
  switch (outcome) {
  case result::no_code:
    return messages::REASON_NO_WHOLE_CODE;
  case result::bad_end:
    return messages::REASON_BAD_END;
  default:
    return messages::REASON_NOT_A_STREAM;
  }
}

// A fault already found stands; otherwise a change of the input is the fault.
void check_unchanged(bool unchanged, verdict& fault) {
  if (fault.succeeded() && !unchanged) {
    fault = {verdict::side::input, 0, messages::REASON_INPUT_CHANGED};
  }
}

// What every operation works with: its progress lines, the input's extent as its reading began,
// and the first fault; the pipes on either side are widened.
struct file_work {
  file_work(const input_file& input, std::FILE* output, std::FILE* progress, const char* done)
      : meter(progress, done), extent(input) {
    widen_pipes(input, output);
  }

  progress_meter meter;
  input_extent extent;
  verdict fault;
};

// Both operations: `codec` over the blocks of `input` through `take` (its compress or
// decompress) into `output`, then finished, with the kilobytes `kilobytes(codec)` counts shown
// as they grow. A failed read ends the input, a failed write ends the work at once, and a fault
// of the stream ends the reading. The codec's last outcome.
template <std::size_t OUTPUT_BYTES, typename Codec, typename Take, typename Count>
result run_blocks(Codec& codec, Take take, Count kilobytes, const input_file& input,
                  std::FILE* output, file_work& work) {
  const auto room = std::make_unique<buffers<OUTPUT_BYTES>>();
  std::uint64_t unstarted = 0; // bytes written since the disk last began writing
  auto& meter = work.meter;
  verdict& fault = work.fault;
  const auto writing = [&] { return fault.where != verdict::side::output; };
  step done{};
  while (writing() && !failed(done.outcome)) {
    std::span<const std::byte> rest = read_block(input, room->input, fault);
    if (rest.empty()) {
      break;
    }
    do {
      done = (codec.*take)(rest, room->output);
      rest = rest.subspan(done.consumed);
      store(room->output, done.produced, output, fault);
      unstarted += done.produced;
      if (unstarted >= WRITING_STARTED_EVERY) {
        platform::start_writing_to_disk(fileno(output));
        unstarted = 0;
      }
      meter.show_up_to(kilobytes(codec));
    } while (writing() && done.outcome == result::output_full);
  }
  if (writing() && !failed(done.outcome)) {
    done.outcome = finish_into(codec, room->output, output, fault);
    meter.show_up_to(kilobytes(codec));
  }
  if (writing()) {
    flush(output, fault);
  }
  return done.outcome;
}

// Reads `batch` full, or to the input's end (`ended`); a pipe gives less a read. The bytes
// read; a failed read is noted in `fault`.
std::size_t read_batch(const input_file& input, std::span<std::byte> batch, bool& ended,
                       verdict& fault) {
  std::size_t filled = 0;
  while (filled < batch.size()) {
    const std::span<const std::byte> got = read_block(
        input, batch.subspan(filled, std::min(READ_BYTES, batch.size() - filled)), fault);
    if (got.empty()) {
      ended = true;
      break;
    }
    filled += got.size();
  }
  return filled;
}

} // namespace

// The parallel encoder given a chunk at a time. It keeps a copy of each chunk still on its way
// and hands back the stream as its workers finish the pieces, in order, so that this thread
// only reads, queues and writes while they work (on one thread it compresses, starting none).
//
//   read chunk n | compress: queue n, join those done | write what came | read chunk n + 1 ...
verdict compress_in_chunks(const input_file& input, std::FILE* output, std::FILE* progress,
                           unsigned threads) {
  file_work work(input, output, progress, "compressed");
  parallel_encoder packer(threads, 0, true); // joinable: `cat a.lzw b.lzw` decodes to both
  const std::size_t chunk = packer.chunk_bytes();
  const auto room = std::make_unique_for_overwrite<std::byte[]>(chunk);
  std::vector<std::byte> packed;
  std::uint64_t taken = 0;
  std::uint64_t unstarted = 0;
  for (bool ended = false; !ended;) {
    const std::size_t filled = read_batch(input, std::span(room.get(), chunk), ended, work.fault);
    if (!work.fault.succeeded()) {
      break; // a failed read: the output is taken back, so nothing more is made
    }
    packed.clear();
    if (packer.compress(std::span(room.get(), filled), ended, packed) != result::ok) {
      work.fault = {verdict::side::output, ENOMEM, nullptr};
      break;
    }
    if (!store(packed, packed.size(), output, work.fault)) {
      break;
    }
    taken += filled;
    unstarted += packed.size();
    if (unstarted >= WRITING_STARTED_EVERY) {
      platform::start_writing_to_disk(fileno(output));
      unstarted = 0;
    }
    work.meter.show_up_to(taken / BYTES_PER_KILOBYTE);
  }
  if (work.fault.where != verdict::side::output) {
    flush(output, work.fault);
  }
  check_unchanged(work.extent.unchanged_after(taken), work.fault);
  return work.fault;
}

verdict compress_stream(const input_file& input, std::FILE* output, std::FILE* progress) {
  file_work work(input, output, progress, "compressed");
  encoder packer;
  run_blocks<COMPRESSED_ROOM>(
      packer, &encoder::compress,
      [](const encoder& codec) { return codec.bytes_in() / BYTES_PER_KILOBYTE; }, input, output,
      work);
  check_unchanged(work.extent.unchanged_after(packer.bytes_in()), work.fault);
  return work.fault;
}

verdict decompress_stream(const input_file& input, std::FILE* output, std::FILE* progress) {
  file_work work(input, output, progress, "decompressed");
  decoder unpacker;
  const result outcome = run_blocks<DECOMPRESSED_ROOM>(unpacker, &decoder::decompress,
                                                       kilobytes_decompressed, input, output, work);
  const bool stream_fault = outcome != result::ok;
  // A change of the input decides before the stream's own fault, which may be about bytes that
  // came with the change; a stream that stops at a fault is not read to its end.
  check_unchanged(stream_fault ? work.extent.unchanged()
                               : work.extent.unchanged_after(unpacker.bytes_in()),
                  work.fault);
  if (work.fault.succeeded() && stream_fault) {
    work.fault = {verdict::side::stream, 0, reason_for(outcome)};
  }
  return work.fault;
}

} // namespace lzw12
