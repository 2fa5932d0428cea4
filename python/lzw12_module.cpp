// _lzw12: the native part of the Python module: one-shot compress and decompress, the
// incremental Compressor and Decompressor, and the test for a split point, over liblzw12's C++
// interface; the package's Python layer checks their arguments and gives them their
// signatures. The codec runs with the GIL released on large calls, so that threads compress
// and decompress side by side; each incremental object has a lock of its own, so that two
// threads never share its context.
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lzw12/lzw12.hpp"

namespace py = pybind11;

namespace {

// Calls with less input than this keep the GIL: releasing it would cost more than it frees.
constexpr std::size_t RELEASE_GIL_FROM = std::size_t{16} << 10;
// Output room added at a time where its size is not known beforehand.
constexpr std::size_t OUTPUT_STEP = std::size_t{256} << 10;

// The bytes of any object with the buffer protocol, held for as long as this lives.
class byte_view {
public:
  // Errors of use name the argument and its type, never its value, which may be large.
  explicit byte_view(const py::object& data) {
    if (PyObject_CheckBuffer(data.ptr()) == 0) {
      throw py::type_error(std::string("data must be a bytes-like object, not '") +
                           Py_TYPE(data.ptr())->tp_name + "'");
    }
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) {
      throw py::error_already_set();
    }
  }
  ~byte_view() { PyBuffer_Release(&view_); }
  byte_view(const byte_view&) = delete;
  byte_view& operator=(const byte_view&) = delete;
  byte_view(byte_view&&) = delete;
  byte_view& operator=(byte_view&&) = delete;

  [[nodiscard]] std::span<const std::byte> bytes() const {
    return {static_cast<const std::byte*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

private:
  Py_buffer view_{};
};

// Releases the GIL for the scope when `large`.
class maybe_without_gil {
public:
  explicit maybe_without_gil(bool large) : state_(large ? PyEval_SaveThread() : nullptr) {}
  ~maybe_without_gil() {
    if (state_ != nullptr) {
      PyEval_RestoreThread(state_);
    }
  }
  maybe_without_gil(const maybe_without_gil&) = delete;
  maybe_without_gil& operator=(const maybe_without_gil&) = delete;
  maybe_without_gil(maybe_without_gil&&) = delete;
  maybe_without_gil& operator=(maybe_without_gil&&) = delete;

private:
  PyThreadState* state_;
};

// A bytes object filled in place, so that a whole-buffer call copies nothing: made with room
// and cut to what was written.
class filled_bytes {
public:
  explicit filled_bytes(std::size_t room)
      : object_(PyBytes_FromStringAndSize(nullptr, static_cast<py::ssize_t>(room))) {
    if (object_ == nullptr) {
      throw py::error_already_set();
    }
  }
  ~filled_bytes() { Py_XDECREF(object_); }
  filled_bytes(const filled_bytes&) = delete;
  filled_bytes& operator=(const filled_bytes&) = delete;
  filled_bytes(filled_bytes&&) = delete;
  filled_bytes& operator=(filled_bytes&&) = delete;

  [[nodiscard]] std::span<std::byte> room() const {
    // A bytes object's storage, as the bytes the codec writes: the same memory.
    auto* const start = reinterpret_cast<std::byte*>(PyBytes_AS_STRING(object_)); // NOLINT(*-cast)
    return {start, static_cast<std::size_t>(PyBytes_GET_SIZE(object_))};
  }
  py::bytes take(std::size_t size) {
    if (_PyBytes_Resize(&object_, static_cast<py::ssize_t>(size)) != 0) {
      object_ = nullptr;
      throw py::error_already_set();
    }
    return py::reinterpret_steal<py::bytes>(std::exchange(object_, nullptr));
  }

private:
  PyObject* object_;
};

py::bytes as_bytes(const std::vector<std::byte>& data, std::size_t size) {
  return {reinterpret_cast<const char*>(data.data()), size}; // NOLINT(*-cast): the same memory
}

// lzw12.Error, set up when the module is imported.
PyObject* error_type = nullptr; // NOLINT(*-avoid-non-const-global-variables)

// Raises lzw12.Error with `message`, carrying `partial`: the bytes decoded before the fault.
[[noreturn]] void raise_error(const char* message, const py::bytes& partial) {
  const py::object error = py::reinterpret_borrow<py::object>(error_type)(message);
  error.attr("partial") = partial;
  PyErr_SetObject(error_type, error.ptr());
  throw py::error_already_set();
}

// Decodes `input` with `decoder` into `output` from `filled` on, growing it as needed, up to
// `limit` bytes in all, with `consumed` input bytes taken. The last step's outcome: output_full
// where output may still wait (none was asked for when `limit` was reached already).
lzw12::result decode_into(lzw12::decoder& decoder, std::span<const std::byte> input,
                          std::vector<std::byte>& output, std::size_t& filled, std::size_t limit,
                          std::size_t& consumed) {
  consumed = 0;
  lzw12::result outcome = lzw12::result::output_full;
  while (outcome == lzw12::result::output_full && filled < limit) {
    if (filled == output.size()) {
      output.resize(std::min(limit, filled + std::max(OUTPUT_STEP, filled)));
    }
    const lzw12::step done =
        decoder.decompress(input.subspan(consumed), std::span(output).subspan(filled));
    consumed += done.consumed;
    filled += done.produced;
    outcome = done.outcome;
  }
  return outcome;
}

py::bytes compress(const py::object& data) {
  const byte_view input(data);
  const std::size_t bound = lzw12::compress_bound(input.bytes().size());
  if (bound == 0 && !input.bytes().empty()) {
    throw std::bad_alloc(); // a bound past size_t, as MemoryError
  }
  filled_bytes output(bound);
  std::size_t filled = 0;
  {
    const maybe_without_gil unlocked(input.bytes().size() >= RELEASE_GIL_FROM);
    filled = lzw12::compress_buffer(input.bytes(), output.room()).produced;
  }
  return output.take(filled);
}

// The vector one-shot forms' bytes as a bytes object; a fault raises lzw12.Error with them.
py::bytes bytes_or_error(lzw12::result outcome, const std::vector<std::byte>& output) {
  if (outcome == lzw12::result::no_memory) {
    throw std::bad_alloc();
  }
  if (outcome != lzw12::result::ok) {
    raise_error(lzw12::status_message(outcome), as_bytes(output, output.size()));
  }
  return as_bytes(output, output.size());
}

// `form(input, output)`, a vector one-shot form, over all of `data`.
template <typename Form> py::bytes whole_buffer(const py::object& data, Form form) {
  const byte_view input(data);
  std::vector<std::byte> output;
  lzw12::result outcome = lzw12::result::ok;
  {
    const maybe_without_gil unlocked(input.bytes().size() >= RELEASE_GIL_FROM);
    outcome = form(input.bytes(), output);
  }
  return bytes_or_error(outcome, output);
}

py::bytes decompress(const py::object& data) {
  return whole_buffer(data, [](std::span<const std::byte> input, std::vector<std::byte>& output) {
    return lzw12::decompress(input, output);
  });
}

py::bytes compress_parallel(const py::object& data, unsigned threads, bool joinable) {
  return whole_buffer(data, [&](std::span<const std::byte> input, std::vector<std::byte>& output) {
    return lzw12::compress_parallel(input, output, threads, 0, joinable);
  });
}

py::bytes decompress_parallel(const py::object& data, unsigned threads) {
  return whole_buffer(data, [&](std::span<const std::byte> input, std::vector<std::byte>& output) {
    return lzw12::decompress_parallel(input, output, threads);
  });
}

// The parallel encoder over data given piece by piece: what does not fill a batch of a chunk
// per thread waits for more, or for the flush.
class parallel_compressor {
public:
  parallel_compressor(unsigned threads, bool joinable) : encoder_(threads, 0, joinable) {}

  py::bytes compress(const py::object& data) {
    const byte_view input(data);
    std::vector<std::byte> output;
    lzw12::result outcome = lzw12::result::ok;
    {
      const maybe_without_gil unlocked(input.bytes().size() >= RELEASE_GIL_FROM);
      const std::lock_guard<std::mutex> alone(lock_);
      if (flushed_) {
        outcome = lzw12::result::bad_call;
      } else {
        pending_.insert(pending_.end(), input.bytes().begin(), input.bytes().end());
        const std::size_t batch = encoder_.chunk_bytes() * encoder_.threads();
        if (pending_.size() >= batch) {
          const std::size_t whole = pending_.size() / batch * batch;
          outcome = encoder_.compress(std::span(pending_).first(whole), false, output);
          pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
        }
      }
    }
    if (outcome == lzw12::result::bad_call) {
      throw py::value_error(FLUSHED);
    }
    return bytes_or_error(outcome, output);
  }

  py::bytes flush() {
    std::vector<std::byte> output;
    lzw12::result outcome = lzw12::result::ok;
    {
      const maybe_without_gil unlocked(true);
      const std::lock_guard<std::mutex> alone(lock_);
      if (flushed_) {
        outcome = lzw12::result::bad_call;
      } else {
        outcome = encoder_.compress(pending_, true, output);
        pending_ = {};
        flushed_ = true;
      }
    }
    if (outcome == lzw12::result::bad_call) {
      throw py::value_error(FLUSHED);
    }
    return bytes_or_error(outcome, output);
  }

private:
  static constexpr const char* FLUSHED = "the Compressor has been flushed";

  lzw12::parallel_encoder encoder_;
  std::vector<std::byte> pending_;
  std::mutex lock_;
  bool flushed_ = false;
};

class compressor {
public:
  py::bytes compress(const py::object& data) {
    const byte_view input(data);
    // Room for what the input compresses to and what the encoder held, so that one call
    // takes it all; the rule of the calls says when more is needed all the same.
    std::vector<std::byte> output(lzw12::compress_bound(input.bytes().size()) +
                                  LZW12_ENCODER_HOLD_BYTES);
    std::size_t filled = 0;
    bool closed = false;
    {
      const maybe_without_gil unlocked(input.bytes().size() >= RELEASE_GIL_FROM);
      const std::lock_guard<std::mutex> alone(lock_);
      closed = flushed_;
      std::span<const std::byte> rest = closed ? std::span<const std::byte>() : input.bytes();
      for (lzw12::result outcome = lzw12::result::output_full;
           outcome == lzw12::result::output_full && !closed;) {
        if (filled == output.size()) {
          output.resize(2 * output.size());
        }
        const lzw12::step done = encoder_.compress(rest, std::span(output).subspan(filled));
        filled += done.produced;
        rest = rest.subspan(done.consumed);
        outcome = done.outcome;
      }
    }
    if (closed) {
      throw py::value_error(FLUSHED);
    }
    return as_bytes(output, filled);
  }

  py::bytes flush() {
    std::vector<std::byte> output(LZW12_ENCODER_HOLD_BYTES);
    std::size_t filled = 0;
    {
      const std::lock_guard<std::mutex> alone(lock_);
      if (flushed_) {
        throw py::value_error(FLUSHED);
      }
      for (;;) {
        const lzw12::step done = encoder_.finish(std::span(output).subspan(filled));
        filled += done.produced;
        if (done.outcome != lzw12::result::output_full) {
          break;
        }
        output.resize(output.size() * 2);
      }
      flushed_ = true;
    }
    return as_bytes(output, filled);
  }

private:
  static constexpr const char* FLUSHED = "the Compressor has been flushed";

  lzw12::encoder encoder_;
  std::mutex lock_;
  bool flushed_ = false;
};

class decompressor {
public:
  py::bytes decompress(const py::object& data, py::ssize_t max_length) {
    const byte_view input(data);
    std::vector<std::byte> output;
    std::size_t filled = 0;
    lzw12::result outcome = lzw12::result::ok;
    bool closed = false;
    {
      const maybe_without_gil unlocked(input.bytes().size() >= RELEASE_GIL_FROM);
      const std::lock_guard<std::mutex> alone(lock_);
      closed = flushed_;
      if (!closed) {
        // New input is decoded where it lies; only what the decoder leaves of it is kept.
        std::span<const std::byte> source = input.bytes();
        if (!pending_.empty()) {
          pending_.insert(pending_.end(), source.begin(), source.end());
          source = pending_;
        }
        const std::size_t limit = max_length < 0 ? SIZE_MAX : static_cast<std::size_t>(max_length);
        std::size_t consumed = 0;
        outcome = decode_into(decoder_, source, output, filled, limit, consumed);
        pending_ = std::vector<std::byte>(source.begin() + static_cast<std::ptrdiff_t>(consumed),
                                          source.end());
        // Output left in the decoder, or input it did not take, waits for the next call.
        needs_input_ = outcome == lzw12::result::ok;
      }
    }
    if (closed) {
      throw py::value_error(FLUSHED);
    }
    if (lzw12::failed(outcome)) {
      raise_error(lzw12::status_message(outcome), as_bytes(output, filled));
    }
    return as_bytes(output, filled);
  }

  py::bytes flush() {
    std::vector<std::byte> output;
    std::size_t filled = 0;
    lzw12::result outcome = lzw12::result::ok;
    {
      const std::lock_guard<std::mutex> alone(lock_);
      if (flushed_) {
        throw py::value_error(FLUSHED);
      }
      flushed_ = true;
      needs_input_ = false;
      std::size_t consumed = 0;
      outcome = decode_into(decoder_, pending_, output, filled, SIZE_MAX, consumed);
      pending_.clear();
      while (outcome == lzw12::result::ok) {
        if (filled == output.size()) {
          output.resize(filled + OUTPUT_STEP);
        }
        const lzw12::step done = decoder_.finish(std::span(output).subspan(filled));
        filled += done.produced;
        if (done.outcome != lzw12::result::output_full) {
          outcome = done.outcome;
          break;
        }
      }
    }
    if (outcome != lzw12::result::ok) {
      raise_error(lzw12::status_message(outcome), as_bytes(output, filled));
    }
    return as_bytes(output, filled);
  }

  [[nodiscard]] bool needs_input() const { return needs_input_; }
  [[nodiscard]] bool eof() const { return flushed_; }

private:
  static constexpr const char* FLUSHED = "the Decompressor has been flushed";

  lzw12::decoder decoder_;
  std::vector<std::byte> pending_; // input the decoder has not taken yet
  std::mutex lock_;
  bool needs_input_ = true;
  bool flushed_ = false;
};

} // namespace

PYBIND11_MODULE(_lzw12, module) {
  module.doc() = "The native part of lzw12: see the lzw12 package.";
  // `partial` is b"" on the class, for an Error made by hand.
  const py::dict error_members;
  error_members["partial"] = py::bytes();
  error_type = PyErr_NewExceptionWithDoc(
      "lzw12.Error",
      "A stream that is not one the compressor writes. `partial` holds the bytes decoded "
      "before the fault.",
      PyExc_Exception, error_members.ptr());
  if (error_type == nullptr) {
    throw py::error_already_set();
  }
  module.attr("Error") = py::handle(error_type);
  module.attr("__version__") = LZW12_VERSION_STRING;
  module.attr("SPLIT_BYTES") = lzw12::split_bytes;

  // Signatures, checks and documentation are the package's (lzw12/_codec.py).
  module.def("compress", &compress);
  module.def("decompress", &decompress);
  module.def("compress_parallel", &compress_parallel);
  module.def("decompress_parallel", &decompress_parallel);
  module.def("ends_with_reset", [](const py::object& data) {
    return lzw12::ends_with_reset(byte_view(data).bytes());
  });
  py::class_<compressor>(module, "Compressor")
      .def(py::init<>())
      .def("compress", &compressor::compress)
      .def("flush", &compressor::flush);
  py::class_<parallel_compressor>(module, "ParallelCompressor")
      .def(py::init<unsigned, bool>())
      .def("compress", &parallel_compressor::compress)
      .def("flush", &parallel_compressor::flush);
  py::class_<decompressor>(module, "Decompressor")
      .def(py::init<>())
      .def("decompress", &decompressor::decompress)
      .def("flush", &decompressor::flush)
      .def_property_readonly("needs_input", &decompressor::needs_input)
      .def_property_readonly("eof", &decompressor::eof);
}
