// tests/bench/ride_saves_test.cpp: qv-ride says its failed saves on stderr, where its user
// sees them when the log itself could not be written.
#include "bench/ride.h"
#include "core/console.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "tests/test_env.h"
#include <filesystem>
#include <gtest/gtest.h>

TEST(ride_saves, each_failed_save_is_said_on_stderr_once)
{
    const std::string folder = search_path_user_folder();
    // The folder's path ends in its separator, which has to go before the same name can be given
    // to a plain file. With that file in the way, opening anything beneath it fails with "Not a
    // directory".
    const std::string bare = folder.substr(0, folder.size() - 1);
    std::filesystem::remove_all(bare);
    test_write_file(bare, "a file where the folder should be");
    testing::internal::CaptureStderr();
    ride_say_failed_saves();  // what came before is said once
    testing::internal::GetCapturedStderr();

    // Neither this line nor "Disconnecting" is a failed save. The exact match below shows that
    // both are passed over, even the one that quotes a file name.
    console_printf("Racing lines: the damaged file is kept as '@testfield/lines_novice.bad'\n");
    EXPECT_EQ(stream_open_replace("@results.txt"), nullptr);
    console_printf("Disconnecting\n");
    stream *s = stream_open_replace("@testfield/lines_novice");
    EXPECT_EQ(s, nullptr);
    testing::internal::CaptureStderr();
    ride_say_failed_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qv-ride: Can't save 'results.txt': Not a directory\n"
              "qv-ride: Can't save 'testfield/lines_novice': Not a directory\n");
    testing::internal::CaptureStderr();
    ride_say_failed_saves();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "each once";
    // The plain file has to go first, or the folder could not be made again for the tests that run
    // after this one.
    std::filesystem::remove(bare);
    ASSERT_EQ(user_folder_create(), 1);
}
