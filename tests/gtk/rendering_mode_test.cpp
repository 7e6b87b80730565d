// The drawing mode chosen from the machine's render nodes, and what the engine is told before its
// web context exists. A planted device folder stands for a machine with a GPU, which these
// machines lack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "backends/gtk/rendering_mode.h"

namespace playnook::backend::gtk {
namespace {

namespace fs = std::filesystem;

// Checks the path from a folder of device nodes to a rendering mode, and from that mode to the
// environment variable named here. The fixture builds throwaway folders and owns the variable for
// the length of a test, since the environment is shared by the whole process.
constexpr const char* kRendererVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

class PlantedDri : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folders; remove_all
    // then clears anything left under a reused id.
    root_ = fs::temp_directory_path() / ("playnook-dri-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Copied before unsetenv, which may invalidate the pointer; an empty optional means the
    // variable was unset, which differs from an empty value.
    if (const char* value = std::getenv(kRendererVariable)) saved_ = value;
    unsetenv(kRendererVariable);
  }
  void TearDown() override {
    fs::remove_all(root_);
    if (saved_)
      setenv(kRendererVariable, saved_->c_str(), 1);
    else
      unsetenv(kRendererVariable);
  }
  // Creates a new numbered folder on each call, so nodes from one case cannot leak into the next.
  // The nodes are ordinary one-byte files, not devices.
  fs::path machine(const std::vector<std::string>& nodes) {
    const fs::path dri = root_ / std::to_string(next_++);
    fs::create_directories(dri);
    for (const std::string& node : nodes) std::ofstream(dri / node).put('\0');
    return dri;
  }
  fs::path root_;
  int next_ = 0;
  std::optional<std::string> saved_;
};

TEST_F(PlantedDri, CompositingAndTheDmabufRendererOnlyWithARenderNode) {
  struct Case {
    std::vector<std::string> nodes;
    bool gpu;
  };
  const std::vector<Case> cases = {
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"card0"}, false},  // a display controller without a render node (a virtual machine's)
      {{}, false},
  };
  for (const Case& c : cases) {
    const bool found = has_gpu_render_node(machine(c.nodes));
    EXPECT_EQ(found, c.gpu) << c.nodes.size() << " nodes";
    const RenderingMode mode = choose_rendering_mode(found);
    EXPECT_EQ(mode.acceleration,
              c.gpu ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    EXPECT_EQ(mode.dmabuf_renderer, c.gpu);
  }
  EXPECT_FALSE(has_gpu_render_node(root_ / "missing")) << "no device folder at all";
}

// The steps share one variable and depend on their order: SetUp leaves it unset, the GPU mode must
// keep it so, and the mode without a GPU then writes "1".
TEST_F(PlantedDri, TheEngineIsToldOnlyWithoutAGpuAndAUsersOwnValueStays) {
  prepare_engine_renderer(choose_rendering_mode(true));
  EXPECT_EQ(std::getenv(kRendererVariable), nullptr) << "the composited path keeps the engine's renderer";

  prepare_engine_renderer(choose_rendering_mode(false));
  ASSERT_NE(std::getenv(kRendererVariable), nullptr);
  EXPECT_STREQ(std::getenv(kRendererVariable), "1");

  // The final 1 makes setenv replace the "1" left by the previous step; the next call must then
  // leave "0" alone.
  setenv(kRendererVariable, "0", 1);
  prepare_engine_renderer(choose_rendering_mode(false));
  EXPECT_STREQ(std::getenv(kRendererVariable), "0");
}

}  // namespace
}  // namespace playnook::backend::gtk
