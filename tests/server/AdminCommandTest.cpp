// The admin commands as a maintainer runs them: on a database that is not
// there they refuse, and create nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ServerProcess.h"

namespace {

TEST(AdminCommandTest, AMissingDatabaseIsRefusedAndNotCreated) {
  testsupport::ServerProcess server;
  ASSERT_TRUE(server.Start()) << server.log();
  ASSERT_EQ(server.Admin({"stats"}).exitCode, 0) << "the server's own database";
  ASSERT_EQ(server.Stop(), 0);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(server.database().string() + suffix);
  }
  for (const auto& command : {std::vector<std::string>{"stats"},
                              std::vector<std::string>{"treat-code", "create", "--amount", "250"}}) {
    SCOPED_TRACE(command.front());
    const auto result = server.Admin(command);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("no database at"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(server.database()));
  }
}

}  // namespace
