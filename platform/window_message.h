#pragma once
// Numbered window messages between subsystems, without any GUI dependency.
// The GUI implements MessageTarget on a Qt object (queued / blocking-queued invocation);
// the command-line tool and tests use plain C++ implementations.

#include <array>
#include <cstdint>

namespace frettle {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr std::uint32_t kMsgInlineEdit = 0x41E;  // capo/key inline edit: wParam 0 begin, 1 update, 2 commit
inline constexpr std::uint32_t kMsgTranspose = 0x41F;   // wParam 0 reset, else lParam semitones
inline constexpr std::uint32_t WM_SEQ_MIDIDATA = 0x432;
inline constexpr std::uint32_t WM_SEQ_NOTIFY = 0x433;
inline constexpr std::uint32_t WM_SEQ_RECERROR = 0x434;
inline constexpr std::uint32_t WM_SEQ_MCI = 0x435;
inline constexpr std::uint32_t WM_SEQ_STOPPED = 0x436;
inline constexpr std::uint32_t kMsgPlayAdvanced = 0x43D;  // wParam tick
inline constexpr std::uint32_t kMsgPlayJumped = 0x43E;    // wParam tick

// One message. `data` carries what the old platform passed by pointer in lParam
// (a 16-byte core entry for WM_SEQ_MIDIDATA), so a posted message owns its bytes.
struct WindowMessage {
  std::uint32_t msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::array<std::uint8_t, 16> data{};
};

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Queued to the target's thread; returns at once. False when the target cannot take it.
  virtual bool Post(const WindowMessage& m) = 0;
  // Handled before it returns: at once on the target's thread, otherwise the caller blocks
  // until the target's thread has handled it.
  virtual LPARAM Send(const WindowMessage& m) = 0;
};

}  // namespace frettle
