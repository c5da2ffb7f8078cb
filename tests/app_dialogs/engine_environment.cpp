// The dialogs call the real engine: it is started once for the whole program, as the program does.
#include "vlr_dll.h"

#include <gtest/gtest.h>

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(VLRDLL_OnInit(), 1); }
    void TearDown() override { VLRDLL_OnExit(); }
};

const auto* const kEngine = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace
