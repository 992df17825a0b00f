// The main frame against the real sequencer control: what WM_SEQ_STOPPED sends reaches the
// output ports, recorded by recorder devices.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/main_frame.h"
#include "frame/tests/qt_app.h"
#include "platform/message.h"
#include "playback/core/clock.h"
#include "playback/devices/recorder_device.h"
#include "playback/devices/system_devices.h"
#include "playback/sequencer.h"

namespace frettle {
namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The message is posted to a real frame, whose send_short hook passes the channel messages to the
// sequencer. A monitor on each port writes them to a file of JSON lines, which is read back at the
// end.
TEST(MainFramePlayback, StoppedMessageSilencesAllFourPortsThroughTheCore) {
  testing::App();
  RecordingMessageSink messages;
  ScopedMessageSink scoped(&messages);
  const std::string dir = ::testing::TempDir();
  auto port0 = playback::RecorderDevice::Open(dir + "frame_port0_device.jsonl", 0);
  ASSERT_TRUE(port0);
  playback::BorrowedDeviceList devices;
  // The device list, clock and port device are handed over by pointer, so they are declared here
  // to outlive seqClose().
  devices.Add("recorder", port0.get());
  playback::ManualClock clock;
  SeqEnvironment env;
  env.clock = &clock;
  env.devices = &devices;
  env.ft_ini = dir + "frame_ft.ini";
  ASSERT_TRUE(seqOpen(env));
  seqApplyStartupSettings(SeqStartupSettings{});
  std::unique_ptr<playback::RecorderDevice> monitors[4];
  for (int port = 0; port < 4; ++port) {
    monitors[port] = playback::RecorderDevice::Open(dir + "frame_port" + std::to_string(port) + ".jsonl", port);
    ASSERT_TRUE(monitors[port]);
    seqSetPortMonitor(port, monitors[port].get());
  }

  {
    CMainFrame::Hooks hooks;
    hooks.set_main_window = [](MessageTarget* t) { seqSetMainWindow(t); };
    hooks.send_short = [](int port, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) { smcSendShortMsg(port, s, d1, d2); };
    CMainFrame frame(hooks);
    ASSERT_TRUE(frame.Create());
    ASSERT_TRUE(frame.Target()->Post({WM_SEQ_STOPPED, 0, 0, {}}));
    // Post only queues the message. It has to be delivered inside this block, while the frame
    // still exists.
    QApplication::processEvents();
  }
  // Detached before seqClose(), so nothing sent while closing could add to the expected lines.
  for (int port = 0; port < 4; ++port) seqSetPortMonitor(port, nullptr);
  seqClose();

  // Each line: {"us": …, "port": P, "msg": [S, D1, D2]}
  const auto field = [](const std::string& line, const std::string& key) {
    // Gives everything after the key's colon up to the end of the line; stoi and sscanf stop by
    // themselves where their value ends.
    const std::size_t at = line.find("\"" + key + "\"");
    return at == std::string::npos ? std::string() : line.substr(line.find(':', at) + 1);
  };
  int all_notes_off = 0, sustain_off = 0;
  for (int port = 0; port < 4; ++port) {
    // The recorder is still open, so lines it may be holding must reach the file before it is
    // read.
    monitors[port]->Flush();
    const std::vector<std::string> lines = Lines(dir + "frame_port" + std::to_string(port) + ".jsonl");
    // 16 channels with two messages each.
    ASSERT_EQ(32u, lines.size()) << "port " << port;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(port, std::stoi(field(lines[i], "port"))) << lines[i];
      int status = 0, controller = 0, value = -1;
      ASSERT_EQ(3, std::sscanf(field(lines[i], "msg").c_str(), " [%d, %d, %d]", &status, &controller, &value))
          << lines[i];
      EXPECT_EQ(0xB0 + int(i / 2), status) << "channel by channel";
      EXPECT_EQ(i % 2 ? 64 : 123, controller);
      EXPECT_EQ(0, value);
      (controller == 123 ? all_notes_off : sustain_off) += 1;
    }
  }
  EXPECT_EQ(64, all_notes_off);
  EXPECT_EQ(64, sustain_off);
}

}  // namespace
}  // namespace frettle
