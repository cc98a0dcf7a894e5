// Two rooms side by side as real processes on one fake hwmon tree: fuzzyfand --instance bathroom
// and --instance cellar, each with its own sensor, fan and state_dir. One room stopped, killed
// or broken leaves the other driving its fan, and each restore puts back only its own fan.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>

#include "fake_hwmon.h"

namespace
{

// Builds a fake hwmon tree with two sensors and two fans, runs one daemon per room on it, and
// checks through the attribute files that what happens to one room's process does not reach the
// other's fan. A room carries its fixed settings, the paths SetUp fills in and its daemon process.
// SetUp writes the attributes and configs that the daemons read, StartBoth then waits until both
// rooms drive their fans, and the tests stop, kill, reload or restore from there. The helpers read
// the attributes afresh at each call, so a check sees what was written last.
struct Room {
    Room(const char *name_, const char *sensor_dev_, const char *fan_dev_, const char *fan_hwmon_,
         const char *pwm_, int own_enable_, int own_pwm_, int humidity_)
        : name(name_), sensor_dev(sensor_dev_), fan_dev(fan_dev_), fan_hwmon(fan_hwmon_), pwm(pwm_),
          own_enable(own_enable_), own_pwm(own_pwm_), humidity(humidity_)
    {
    }
    std::string name, sensor_dev, fan_dev, fan_hwmon, pwm;
    // own_enable and own_pwm are what the fan holds before a daemon takes it, and so what a stop
    // or restore has to bring back. humidity is in percent.
    int own_enable, own_pwm, humidity;
    std::string sensor_dir, fan_dir, config;
    Process daemon;
};

class TwoRooms : public ::testing::Test
{
  protected:
    // Declared before rooms, so it is destroyed after them and outlives their Process members.
    FakeSys sys;
    // Sensors of one kind told apart by their device; two fans of two chips with their own modes.
    Room rooms[2] = {{"bathroom", "1-0044", "nct6775.656", "nct6775", "pwm2", 5, 77, 80},
                     {"cellar", "1-0045", "it87.2608", "it8728", "pwm1", 2, 99, 45}};

    void SetUp() override
    {
        // Runs on across both rooms: the bathroom gets devices 0 and 1, the cellar 2 and 3.
        int number = 0;
        for (Room &room : rooms) {
            room.sensor_dir = sys.AddDevice(number++, "sht3x", room.sensor_dev);
            WriteText(room.sensor_dir + "/temp1_input", "22222\n");
            // hwmon gives humidity in thousandths of a percent, so 80 is written as 80000.
            WriteText(room.sensor_dir + "/humidity1_input", std::to_string(room.humidity * 1000));
            room.fan_dir = sys.AddDevice(number++, room.fan_hwmon, room.fan_dev);
            WriteText(room.fan_dir + "/" + room.pwm + "_enable", std::to_string(room.own_enable));
            WriteText(room.fan_dir + "/" + room.pwm, std::to_string(room.own_pwm));
            room.config = sys.root + "/" + room.name + ".toml";
            WriteText(room.config, ConfigText(room));
        }
    }

    std::string ConfigText(const Room &room)
    {
        // The period line must stay first and 13 characters long with its newline, because the
        // broken configuration test cuts it off with substr(13). Both sensors are called sht3x, so
        // only the device key leads each room to its own.
        return "period = 0.3\nhwmon_root = \"" + sys.HwmonRoot() + "\"\nstate_dir = \"" +
               StateDir(room) + "\"\ncalibration_dir = \"" + sys.root + "/lib-" + room.name +
               "\"\n[temperature]\nhwmon = \"sht3x\"\ndevice = \"" + room.sensor_dev +
               "\"\ninput = \"temp1\"\n[humidity]\nhwmon = \"sht3x\"\ndevice = \"" +
               room.sensor_dev + "\"\ninput = \"humidity1\"\n[fan]\nhwmon = \"" + room.fan_hwmon +
               "\"\npwm = \"" + room.pwm +
               "\"\nmax_pwm = 200\nmap = [[0, 0], [40, 0], [255, 1500]]\n";
    }
    std::string StateDir(const Room &room)
    {
        return sys.root + "/run-" + room.name;
    }
    // The names in a folder, one a line, sorted.
    static std::string Listing(const std::string &dir)
    {
        std::vector<std::string> names;
        // A folder that cannot be opened gives the same empty text as an empty one.
        if (DIR *listing = opendir(dir.c_str())) {
            while (dirent *entry = readdir(listing))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(listing);
        }
        // readdir promises no order, so the names are sorted to make the text comparable.
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string &name : names)
            text += (text.empty() ? "" : "\n") + name;
        return text;
    }
    std::string StateFile(const Room &room)
    {
        // For the bathroom this gives run-bathroom/hwmon-nct6775-nct6775.656-pwm2.state; it has to
        // match the name the daemon itself builds.
        return StateDir(room) + "/hwmon-" + room.fan_hwmon + "-" + room.fan_dev + "-" + room.pwm +
               ".state";
    }
    void Run(Process *process, const Room &room, const std::string &mode, const std::string &tag)
    {
        std::vector<std::string> args = {FUZZYFAND_PATH, "--instance", room.name, "--config",
                                         room.config};
        // An empty mode adds no argument and so starts the ordinary daemon.
        if (!mode.empty())
            args.push_back(mode);
        Start(process, args, sys.root + "/" + room.name + "-" + tag);
    }
    int Pwm(const Room &room)
    {
        return ReadInt(room.fan_dir + "/" + room.pwm);
    }
    int Enable(const Room &room)
    {
        return ReadInt(room.fan_dir + "/" + room.pwm + "_enable");
    }
    bool Controlling(const Room &room)
    {
        // Enable alone could be seen as 1 before the first pwm is written, so the pwm must also
        // have moved off the fan's own value, 77 for the bathroom.
        return Enable(room) == 1 && Pwm(room) != room.own_pwm;
    }
    bool OwnSettings(const Room &room)
    {
        return Enable(room) == room.own_enable && Pwm(room) == room.own_pwm;
    }
    // Whether the room's daemon still runs and still writes its fan: a pwm changed by hand comes
    // back within a few periods.
    bool StillDriving(Room &room)
    {
        // Signal 0 delivers nothing and only tests that the pid exists. A process that has died
        // but was not waited for still passes, which the rewrite below catches.
        if (kill(room.daemon.pid, 0) != 0)
            return false;
        // Has to be nonzero for the check to mean anything: with 0 the wait below would succeed
        // without any write by the daemon.
        int driven = Pwm(room);
        WriteText(room.fan_dir + "/" + room.pwm, "0\n");
        // Three seconds are about ten periods of 0.3 s.
        return WaitUntil([&] { return Pwm(room) == driven; }, 3);
    }
    void StartBoth()
    {
        for (Room &room : rooms) {
            Run(&room.daemon, room, "", "daemon");
            ASSERT_TRUE(WaitUntil([&] { return Controlling(room); }, 5)) << room.daemon.Err();
        }
    }
    // The room's daemon must be dead by now, since --restore refuses a fan that a daemon still
    // drives. Success takes three things: status 0, the fan's own settings back, and the state
    // file gone.
    void ExpectRestore(const Room &room)
    {
        Process restore;
        Run(&restore, room, "--restore", "restore");
        EXPECT_EQ(restore.Wait(5), 0) << restore.Err();
        EXPECT_TRUE(OwnSettings(room)) << room.name << ": " << Enable(room) << "/" << Pwm(room);
        EXPECT_NE(access(StateFile(room).c_str(), F_OK), 0) << room.name;
    }
};

TEST_F(TwoRooms, EachDrivesItsOwnFanAndSavesItsOwnSettings)
{
    StartBoth();
    Room &bathroom = rooms[0], &cellar = rooms[1];
    EXPECT_NE(Pwm(bathroom), Pwm(cellar)) << "80 % and 45 % humidity ask for other speeds";
    for (const Room &room : rooms) {
        EXPECT_EQ(ReadText(StateFile(room)), "enable=" + std::to_string(room.own_enable) +
                                                 "\npwm=" + std::to_string(room.own_pwm) +
                                                 "\npath=" + room.fan_dir + "/" + room.pwm + "\n");
        // Repeats the output path that Run builds from the room's name and the tag "daemon" used
        // in StartBoth, so the two must change together.
        EXPECT_EQ(CountOf(ReadText(sys.root + "/" + room.name + "-daemon.err"), "error"), 0);
    }
    // substr drops the folder and its slash, leaving the bare file name. A second file would add a
    // line to the listing and break the match.
    for (const Room &room : rooms)
        EXPECT_EQ(Listing(StateDir(room)), StateFile(room).substr(StateDir(room).size() + 1))
            << "a room's state_dir holds its own fan's file only";
    // A stopped room gives its fan back and leaves the other one driving.
    bathroom.daemon.Signal(SIGTERM);
    EXPECT_EQ(bathroom.daemon.Wait(5), 0) << bathroom.daemon.Err();
    EXPECT_TRUE(OwnSettings(bathroom));
    EXPECT_TRUE(StillDriving(cellar)) << cellar.daemon.Err();
    cellar.daemon.Signal(SIGTERM);
    EXPECT_EQ(cellar.daemon.Wait(5), 0) << cellar.daemon.Err();
    EXPECT_TRUE(OwnSettings(cellar));
}

TEST_F(TwoRooms, AKilledRoomLeavesTheOtherDrivingAndItsRestorePutsBackOnlyItsFan)
{
    StartBoth();
    for (int killed : {0, 1}) {
        Room &gone = rooms[killed], &other = rooms[1 - killed];
        SCOPED_TRACE(gone.name + " killed");
        // SIGKILL cannot be caught, so the daemon gets no chance to give the fan back and its
        // settings remain only in the state file.
        gone.daemon.Signal(SIGKILL);
        gone.daemon.Wait(5);
        EXPECT_TRUE(StillDriving(other)) << other.daemon.Err();
        ExpectRestore(gone);
        EXPECT_TRUE(StillDriving(other)) << "the other room's restore leaves it alone";
        EXPECT_EQ(access(StateFile(other).c_str(), F_OK), 0);
        // Brings the room back so that the next round again starts with both driving. The restore
        // has just put the fan's own settings back, so Controlling cannot be true until the new
        // daemon writes.
        Run(&gone.daemon, gone, "", "again");
        ASSERT_TRUE(WaitUntil([&] { return Controlling(gone); }, 5)) << gone.daemon.Err();
    }
    for (Room &room : rooms) {
        room.daemon.Signal(SIGTERM);
        EXPECT_EQ(room.daemon.Wait(5), 0) << room.daemon.Err();
        EXPECT_TRUE(OwnSettings(room)) << room.name;
    }
}

TEST_F(TwoRooms, ABrokenConfigurationInOneRoomLeavesTheOtherDriving)
{
    StartBoth();
    Room &bathroom = rooms[0], &cellar = rooms[1];
    // A reload of a broken file is refused, and a restart on it exits with status 2; the file
    // still parses, so its restore takes its state_dir.
    WriteText(cellar.config, "period = \"fast\"\n" + ConfigText(cellar).substr(13));
    cellar.daemon.Signal(SIGHUP);
    // Waiting for the message makes sure the reload has been handled before the fan is checked.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(cellar.daemon.Err(), "reload refused") == 1; }, 3))
        << cellar.daemon.Err();
    EXPECT_TRUE(StillDriving(cellar));
    cellar.daemon.Signal(SIGKILL);
    cellar.daemon.Wait(5);
    Process restart;
    Run(&restart, cellar, "", "restart");
    EXPECT_EQ(restart.Wait(5), 2) << restart.Err();
    // The broken file's state_dir is still the one its restore empties.
    Process restore;
    Run(&restore, cellar, "--restore", "restore");
    // Status 2 reports the bad configuration even though the fan is put back, as the next check
    // shows.
    EXPECT_EQ(restore.Wait(5), 2) << restore.Err();
    EXPECT_TRUE(OwnSettings(cellar)) << Enable(cellar) << "/" << Pwm(cellar);
    EXPECT_TRUE(StillDriving(bathroom)) << bathroom.daemon.Err();
    EXPECT_EQ(access(StateFile(bathroom).c_str(), F_OK), 0);
    bathroom.daemon.Signal(SIGTERM);
    EXPECT_EQ(bathroom.daemon.Wait(5), 0) << bathroom.daemon.Err();
    EXPECT_TRUE(OwnSettings(bathroom));
}

TEST_F(TwoRooms, ANameThatCouldLeaveItsFoldersIsRefusedAndNoFanIsTouched)
{
    // Two names with a slash, one with a dot, an empty one and one with a space.
    for (const char *name : {"../cellar", "a/b", "room.1", "", "bath room"}) {
        Process process;
        Start(&process, {FUZZYFAND_PATH, "--instance", name, "--config", rooms[0].config},
              sys.root + "/refused");
        // The configuration is a valid one, so the status comes from the name alone.
        EXPECT_EQ(process.Wait(5), 2) << name;
        EXPECT_NE(process.Err().find("--instance takes 1 to 64 letters"), std::string::npos)
            << name << ": " << process.Err();
        EXPECT_TRUE(OwnSettings(rooms[0]));
    }
}

} // namespace
