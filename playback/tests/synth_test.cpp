/*
 * Checks the synthesizer path from both sides: that a real one loads its library on demand and
 * renders an audible note to a WAV file, and that one whose library cannot be used reports a
 * message while playback carries on. The first test goes through SynthRenderer alone and reads the
 * bytes back from disk. The second goes through the sequencer, with a manual clock and a recording
 * message sink in place of real time and real dialogs.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/message.h"
#include "playback/core/playback_core.h"
#include "playback/devices/synth_device.h"
#include "playback/devices/system_devices.h"
#include "playback/sequencer.h"
#include "playback/tests/song_builder.h"

namespace frettle::playback {
namespace {

// RTLD_NOLOAD returns a handle just when the library is already in the process, so asking does not
// load it. A handle found this way adds a reference, which dlclose gives back.
bool FluidLoaded() {
  void* handle = dlopen(kFluidLibrary, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// The bytes 44 AC 00 00 give 0xAC44, which is 44100. The top byte is widened to unsigned before
// its shift, since shifting it as an int could reach the sign bit.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The only test here that sounds the real synthesizer: each test runs in a process of its own
// under CTest, and in file order otherwise.
TEST(Synth, LibraryIsLoadedAtTheFirstSynthesizerAndRendersANote) {
  // Holds just while nothing in the process has opened a synthesizer, so this test must come first
  // when the tests share one process.
  EXPECT_FALSE(FluidLoaded()) << "loaded before any synthesizer";

  const std::string path = ::testing::TempDir() + "frettle_synth_test.wav";
  std::string error;
  auto renderer = SynthRenderer::Open(path, SynthOptions{}, 0, &error);
  ASSERT_NE(renderer, nullptr) << error;
  EXPECT_TRUE(FluidLoaded());
  renderer->SendShort(0x90, 69, 110, SendTime{});
  renderer->SendShort(0x80, 69, 0, SendTime{500 * kNanosPerMilli, 500 * kNanosPerMilli, 0});
  ASSERT_TRUE(renderer->Finish(1000 * kNanosPerMilli));
  // Taken before reset() destroys the renderer; the file is read back after that.
  const std::uint64_t frames = renderer->frames();
  renderer.reset();

  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(path.c_str());
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(Le32(wav, 24), 44100u);
  EXPECT_EQ(Le32(wav, 40), frames * 4);
  EXPECT_EQ(wav.size(), 44 + frames * 4);
  EXPECT_GE(frames, 44100u);
  int loudest = 0;  // over the first 0.4 s, while the note is held
  // 17640 frames of 4 bytes are 0.4 s at 44100 Hz, which ends before the release at 500 ms. The
  // cast to int16 restores the sign of negative samples.
  for (std::size_t i = 44; i + 1 < 44 + 4 * 17640; i += 2)
    loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8))));
  EXPECT_GT(loudest, 200);  // silence is 0; the default gain keeps one note near 900
}

TEST(Synth, MissingLibraryFailsLikeADeviceThatCannotOpen) {
  struct Case {
    const char* library;
    const char* says;
  };
  // The first name cannot be loaded at all; the second loads but lacks the needed functions, so it
  // requires ALSA's library on the test machine.
  const Case cases[] = {
      {"libfrettle-no-such-synth.so.3", "cannot load the synthesizer library libfrettle-no-such-synth.so.3"},
      {"libasound.so.2", "the synthesizer library libasound.so.2 lacks fluid_set_log_function, new_fluid_settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    SynthOptions options;
    options.library = c.library;
    std::string error;
    EXPECT_EQ(SynthRenderer::Open(::testing::TempDir() + "frettle_never.wav", options, 0, &error), nullptr);
    // rfind from position 0 matches a prefix, so the loader's own wording may follow.
    EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;

    RecordingMessageSink sink;
    ScopedMessageSink scoped(&sink);
    ManualClock clock;
    SystemDeviceList devices(options);
    SeqEnvironment env;
    env.clock = &clock;
    env.devices = &devices;
    env.ft_ini = "/nonexistent/ft.ini";
    ASSERT_TRUE(seqOpen(env));
    EXPECT_EQ(seqApplyStartupSettings(SeqStartupSettings{0}), 1);
    EXPECT_EQ(sink.Ids(), (std::vector<int>{953}));
    EXPECT_EQ(devices.last_error().rfind(c.says, 0), 0u) << devices.last_error();

    testing::SongBuilder b;  // and the program plays on, without the device
    b.Note(b.Block(1), 0, 60, 10);
    seqSetSong(&b.song());
    seqLocate(0, true, false);
    seqSetLoopStart(0);
    seqSetLoopEnd(0);
    seqPlayStart();
    // The sequencer runs on the manual clock given in env.
    seqRunFor(200 * kNanosPerMilli);
    EXPECT_GT(seqGetPlayTime(), 100u);
    seqPlayStop();
    seqClose();
  }
}

}  // namespace
}  // namespace frettle::playback
