// fuzzyfand as a real process on fake hwmon trees, with the fan simulator turning the fan:
// finding devices, --once, the closed loop, the start kick, calibration, and every fail-safe.
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "fake_hwmon.h"
#include "fan_model.h"

namespace
{

// Runs the daemon as a child process on a made-up hwmon tree and judges it from outside: by its
// exit status, its output and what it leaves in the fan's files. The fixture builds the tree
// before each test; the test then turns an Options into a configuration file, starts the daemon on
// it, and disturbs sensors, fan or process. The configuration has to be written before the process
// starts or gets SIGHUP. Changes are awaited by polling the same attribute files that the daemon
// and the fan simulator work on, so those files are the state shared by all three. Tests that let
// the daemon take the fan go on to check that its own mode and pwm come back.
constexpr int kOwnEnable = 5; // the chip's automatic mode before the daemon takes over
// Doubles as the mark of a fan not yet driven: Controlling() takes any other pwm for the daemon's,
// so a test whose target came out at 77 would wait in vain.
constexpr int kOwnPwm = 77;
constexpr int kMaxPwm = 200; // the configured safe speed, told apart from 255

struct Options {
    double period = 0.1;
    // Chooses between the closed loop on fan2 and a fixed map. With the map the pwm depends on the
    // readings alone, so tests without the simulator can compare pwm values exactly.
    bool tach = true;
    // Holds only the keys below the [temperature] header, each ended by a newline; without the
    // last one the next header would join the line and break the TOML.
    std::string temperature = "hwmon = \"sht3x\"\ndevice = \"1-0044\"\ninput = \"temp1\"\n";
    std::string humidity = "hwmon = \"sht3x\"\ndevice = \"1-0044\"\ninput = \"humidity1\"\n";
    // Comes last in the text, straight after the [fan] keys, so a bare key given here belongs to
    // [fan], while a text that opens with a header starts a section of its own.
    std::string fan_extra;
};

class DaemonTest : public ::testing::Test
{
  protected:
    FakeSys sys;
    std::string sensor_dir, fan_dir, config_path;
    // Declared after sys and so destroyed before it: the simulator's Process goes first, then the
    // tree it was started on.
    Process sim;

    void SetUp() override
    {
        // Decoys: another sht3x on another bus, and a device of another name before it.
        std::string decoy = sys.AddDevice(0, "sht3x", "1-0045");
        // The decoy's readings differ from the real sensor's in both values, so picking the wrong
        // device shows in the output.
        WriteText(decoy + "/temp1_input", "30000\n");
        WriteText(decoy + "/humidity1_input", "90000\n");
        sys.AddDevice(1, "acpitz", "LNXTHERM:00");
        sensor_dir = sys.AddDevice(6, "sht3x", "1-0044");
        SetSensors("22222", "45000");
        fan_dir = sys.AddDevice(3, "nct6775", "nct6775.656");
        WriteText(fan_dir + "/pwm2_enable", std::to_string(kOwnEnable) + "\n");
        WriteText(fan_dir + "/pwm2", std::to_string(kOwnPwm) + "\n");
        // The fan reads as standing until a test starts the simulator, which then supplies the
        // speed.
        WriteText(fan_dir + "/fan2_input", "0\n");
        config_path = sys.root + "/fuzzyfand.toml";
    }

    // Takes thousandths, as hwmon files hold them: "22222" is 22.222 °C and "45000" is 45 %.
    void SetSensors(const std::string &millidegrees, const std::string &millipercent)
    {
        WriteText(sensor_dir + "/temp1_input", millidegrees + "\n");
        WriteText(sensor_dir + "/humidity1_input", millipercent + "\n");
    }

    // Inputs in the engine's own units, from files: the target is then the controller's number.
    Options FileInputs(const std::string &fahrenheit, const std::string &percent)
    {
        WriteText(sys.root + "/t", fahrenheit + "\n");
        WriteText(sys.root + "/h", percent + "\n");
        Options options;
        // With unit F the number is used without a conversion, so "72" is exactly 72, while 22222
        // m°C comes to 71.9996 °F.
        options.temperature = "file = \"" + sys.root + "/t\"\nunit = \"F\"\n";
        options.humidity = "file = \"" + sys.root + "/h\"\n";
        return options;
    }

    std::string ConfigText(const Options &o)
    {
        // Keys outside any table have to come before the first [section] in TOML, so period and
        // the folders lead the text; further down they would count as keys of [temperature] or a
        // later section.
        std::string text = "period = " + std::to_string(o.period) + "\nhwmon_root = \"" +
                           sys.HwmonRoot() + "\"\nstate_dir = \"" + sys.root +
                           "/state\"\ncalibration_dir = \"" + sys.root + "/lib\"\n";
        text += "[temperature]\n" + o.temperature + "[humidity]\n" + o.humidity;
        text += "[fan]\nhwmon = \"nct6775\"\npwm = \"pwm2\"\nmax_pwm = " + std::to_string(kMaxPwm) +
                "\n";
        text += o.tach ? "tach = \"fan2\"\n" : "map = [[0, 0], [40, 0], [255, 1500]]\n";
        return text + o.fan_extra;
    }

    void WriteConfig(const Options &options)
    {
        WriteText(config_path, ConfigText(options));
    }

    // Starts the daemon on the options and waits until it drives the fan.
    bool StartControlling(Process *daemon, const Options &options)
    {
        // Reports a timeout as false instead of failing itself, so that the caller can ASSERT and
        // print the daemon's log with it.
        WriteConfig(options);
        StartDaemon(daemon);
        return WaitUntil([&] { return Controlling(); }, 5);
    }

    void StartDaemon(Process *daemon, const std::string &mode = "",
                     const std::string &tag = "daemon")
    {
        std::vector<std::string> args = {FUZZYFAND_PATH, "--config", config_path};
        // An empty mode must add nothing: pushed as it is, it would reach the program as an empty
        // argument instead of a plain start.
        if (!mode.empty())
            args.push_back(mode);
        Start(daemon, args, sys.root + "/" + tag);
    }

    void StartSim(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {FAN_SIM_PATH, fan_dir, "pwm2",
                                         "fan2",       "--log", sys.root + "/pwm.log"};
        // The extra arguments follow the fixed ones, as in {"--start", "100"} for a fan that is
        // hard to start. The process is kept in the fixture, so it outlives this call and serves
        // every daemon the test starts.
        args.insert(args.end(), extra.begin(), extra.end());
        Start(&sim, args, sys.root + "/sim");
    }

    int Pwm()
    {
        return ReadInt(fan_dir + "/pwm2");
    }
    int Enable()
    {
        return ReadInt(fan_dir + "/pwm2_enable");
    }
    int Rpm()
    {
        return ReadInt(fan_dir + "/fan2_input");
    }
    bool Controlling()
    {
        // Both halves are needed. Mode 1 is manual control, but by itself it does not show that a
        // speed was written, since the pwm may still be the fan's own 77.
        return Enable() == 1 && Pwm() != kOwnPwm;
    }
    bool HasStateFile()
    {
        // The shell expands the pattern, and ls fails when nothing matches it. Only names that
        // begin with hwmon count, so a file such as forged.state in the same folder is not seen
        // here.
        return system(("ls " + sys.root + "/state/hwmon*.state >/dev/null 2>&1").c_str()) == 0;
    }

    // Serves both for a fan given back and for one never taken: in either case mode 5, pwm 77 and
    // no state file must be found. A leftover state file would mean that a later --restore still
    // had something to undo.
    void ExpectOwnSettings()
    {
        EXPECT_EQ(Enable(), kOwnEnable);
        EXPECT_EQ(Pwm(), kOwnPwm);
        EXPECT_FALSE(HasStateFile());
    }

    // Stops the daemon as systemd does and checks that the fan has its own settings back.
    void StopAndExpectRestored(Process *daemon)
    {
        // The files are read only after Wait() has seen the process end, so nothing the daemon
        // does on its way out can come after the checks.
        daemon->Signal(SIGTERM);
        EXPECT_EQ(daemon->Wait(), 0) << daemon->Err();
        ExpectOwnSettings();
    }

    // Waits until the measured speed has stayed within 2 % of target for hold seconds; returns
    // the seconds it took to get there for good, or a negative number.
    double SettleSeconds(double target, double limit, double hold = 2)
    {
        auto start = std::chrono::steady_clock::now();
        auto since = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        // Negative means that the fan is outside the band now; otherwise it is the moment it last
        // came in.
        double inside_from = -1;
        while (since() < limit) {
            // For a target of 613.89 rpm the band is 12.28 rpm to either side, about 601.6 to
            // 626.2.
            bool inside = std::fabs(Rpm() - target) <= 0.02 * target;
            if (inside && inside_from < 0)
                inside_from = since();
            // Leaving the band discards the time gathered, so a fan that only sweeps through the
            // target while overshooting does not count as settled.
            if (!inside)
                inside_from = -1;
            // The result is the moment of entry, not the end of the hold: a fan that enters at 3.0
            // s and stays gives about 3.0, returned at about 5.0 s. The hold must fit within the
            // limit too, so with a limit of 20 and a hold of 2 an entry at 19 s ends in -1.
            if (inside_from >= 0 && since() - inside_from >= hold)
                return inside_from;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
};

TEST_F(DaemonTest, OnceFindsTheSensorByNameAndDeviceAmongDecoys)
{
    // The default options name both the chip and device 1-0044, and only the device tells the two
    // sht3x apart. No simulator is needed, as --once prints a target and does not wait for a
    // speed.
    WriteConfig(Options());
    Process once;
    StartDaemon(&once, "--once");
    ASSERT_EQ(once.Wait(), 0) << once.Err();
    // 22222 m°C is 71.9996 °F: printed with two decimals; the decoy at 1-0045 would give 86.00.
    EXPECT_EQ(once.Out().substr(0, 16), "72.00 F 45.00 % ");
    EXPECT_EQ(Enable(), kOwnEnable) << "--once must not touch the fan";
    EXPECT_EQ(Pwm(), kOwnPwm);
}

TEST_F(DaemonTest, OnceWithFahrenheitFileGivesQuendisNumber)
{
    // The inputs are exact here, so the whole line can be compared, speed and newline included,
    // where the test before stops after the humidity.
    WriteConfig(FileInputs("72", "45"));
    Process once;
    StartDaemon(&once, "--once");
    ASSERT_EQ(once.Wait(), 0) << once.Err();
    EXPECT_EQ(once.Out(), "72.00 F 45.00 % 613.89 rpm\n");
}

TEST_F(DaemonTest, OnceExplainAddsTheRuleStrengthsAndTheRulesThatSetThem)
{
    struct Case {
        const char *fahrenheit, *percent, *line;
    } cases[] = {
        {"72", "45",
         "72.00 F 45.00 % 613.89 rpm LOW 0.4500 (rule 4) MED 0.3000 (rule 2) HIGH 0.1000 (rule "
         "3)\n"},
        {"80", "20", "80.00 F 20.00 % 458.33 rpm LOW 1.0000 (rule 4) MED 0.0000 HIGH 0.0000\n"},
        {"70", "70",
         "70.00 F 70.00 % 968.75 rpm LOW 0.0000 MED 0.2500 (rule 5) HIGH 0.5000 (rule 1)\n"},
    };
    // In the 80 F, 20 % case MED and HIGH have strength 0.0000 and carry no rule number: a rule is
    // named only where one gave the output its strength.
    for (const Case &c : cases) {
        WriteConfig(FileInputs(c.fahrenheit, c.percent));
        Process once;
        // Two flags are needed, and StartDaemon passes only one, so the argument list is spelled
        // out here.
        Start(&once, {FUZZYFAND_PATH, "--config", config_path, "--once", "--explain"},
              sys.root + "/once");
        ASSERT_EQ(once.Wait(), 0) << once.Err();
        EXPECT_EQ(once.Out(), c.line);
    }
    // Without --once, --explain is refused with status 2, the status that configuration errors
    // have as well.
    Process wrong;
    StartDaemon(&wrong, "--explain", "wrong");
    EXPECT_EQ(wrong.Wait(), 2);
}

TEST_F(DaemonTest, TwoDevicesOfOneNameWithoutDeviceKeyAreAnError)
{
    Options options;
    // Only the temperature loses its device key; the humidity keeps 1-0044, so the error can come
    // from this one lookup alone.
    options.temperature = "hwmon = \"sht3x\"\ninput = \"temp1\"\n";
    WriteConfig(options);
    Process once;
    StartDaemon(&once, "--once");
    EXPECT_EQ(once.Wait(), 1);
    EXPECT_NE(once.Err().find("more than one hwmon device named \"sht3x\""), std::string::npos)
        << once.Err();
    // Both candidates have to be in the message, as their device names are what the user needs to
    // fill in the missing key.
    EXPECT_NE(once.Err().find("1-0044"), std::string::npos);
    EXPECT_NE(once.Err().find("1-0045"), std::string::npos);
}

TEST_F(DaemonTest, MissingDeviceLeavesTheFanAlone)
{
    Options options;
    options.temperature = "hwmon = \"sht3x\"\ndevice = \"1-0099\"\ninput = \"temp1\"\n";
    WriteConfig(options);
    Process daemon;
    StartDaemon(&daemon);
    // A device that is not found gives status 1, while a configuration that cannot be accepted
    // gives 2.
    EXPECT_EQ(daemon.Wait(), 1);
    EXPECT_NE(daemon.Err().find("no hwmon device named \"sht3x\" with device 1-0099"),
              std::string::npos)
        << daemon.Err();
    ExpectOwnSettings();
}

// Points of the control surface, with the controller's speeds for them.
struct SurfacePoint {
    // Kept as text because they are written to the input files as they stand and also become part
    // of the test's name.
    const char *fahrenheit, *percent;
    double rpm;
};

// Prints the point's values rather than its bytes, which hold pointers, so test names stay
// the same from build to build.
void PrintTo(const SurfacePoint &point, std::ostream *out)
{
    *out << point.fahrenheit << " F " << point.percent << " %";
}

class LoopSettles : public DaemonTest, public ::testing::WithParamInterface<SurfacePoint>
{
};

TEST_P(LoopSettles, OnTheControllersSpeed)
{
    const SurfacePoint &point = GetParam();
    WriteConfig(FileInputs(point.fahrenheit, point.percent));
    StartSim();
    Process daemon;
    StartDaemon(&daemon);
    // The speed must come within 20 s and then hold for the default 2 s. With the tach configured
    // and no map, the daemon has to find the pwm through the measured speed.
    double seconds = SettleSeconds(point.rpm, 20);
    EXPECT_GE(seconds, 0) << "fan at " << Rpm() << " rpm, target " << point.rpm << "\n"
                          << daemon.Err();
    std::printf("settled on %.2f rpm after %.1f s\n", point.rpm, seconds);
    // Counted before the stop, so that lines logged on the way out cannot disturb the count.
    EXPECT_EQ(CountOf(daemon.Err(), "\n"), 1) << "one start line and nothing per cycle:\n"
                                              << daemon.Err();
    StopAndExpectRestored(&daemon);
}

INSTANTIATE_TEST_SUITE_P(
    Surface, LoopSettles,
    ::testing::Values(SurfacePoint{"72", "45", 613.89}, SurfacePoint{"80", "20", 458.33},
                      SurfacePoint{"80", "60", 750.00}, SurfacePoint{"70", "70", 968.75},
                      SurfacePoint{"90", "90", 1041.67}),
    [](const ::testing::TestParamInfo<SurfacePoint> &info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the text from
        // PrintTo, with its spaces and percent sign, cannot be used. The first point becomes
        // At72F45Percent.
        return std::string("At") + info.param.fahrenheit + "F" + info.param.percent + "Percent";
    });

TEST_F(DaemonTest, StandingFanGetsStartPwmFirst)
{
    // This fan starts only from pwm 100 but then turns at 458 rpm near pwm 60.
    Options options = FileInputs("80", "20");
    // Above the simulated threshold of 100, so the kick is strong enough to turn the fan; the pwm
    // that holds 458 rpm would not be.
    options.fan_extra = "start_pwm = 110\n";
    WriteConfig(options);
    StartSim({"--start", "100"});
    Process daemon;
    StartDaemon(&daemon);
    EXPECT_GE(SettleSeconds(458.33, 20), 0) << daemon.Err();
    // The log holds the pwm values that the simulator saw, in order. The first one that is not 77
    // is the first the daemon wrote: a log of 77 77 110 60 would give 110.
    std::istringstream seen(ReadText(sys.root + "/pwm.log"));
    int pwm, first_driven = -1;
    while (seen >> pwm)
        if (pwm != kOwnPwm && first_driven < 0)
            first_driven = pwm;
    EXPECT_EQ(first_driven, 110);
    EXPECT_LT(Pwm(), 100) << "after the kick the loop goes below the start threshold";
    // The fan stands when the daemon takes it and needs time to spin up; that must not be taken
    // for a stall.
    EXPECT_EQ(daemon.Err().find("stall"), std::string::npos) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

TEST_F(DaemonTest, CalibrationMeasuresTheCurveAndRestoresTheFan)
{
    WriteConfig(Options());
    StartSim();
    Process calibrate;
    StartDaemon(&calibrate, "--calibrate", "calibrate");
    // The sweep visits many speeds and lets the fan follow, so it gets far longer than the other
    // commands.
    ASSERT_EQ(calibrate.Wait(60), 0) << calibrate.Err();
    ExpectOwnSettings();
    std::string table = ReadText(sys.root + "/lib/hwmon-nct6775-nct6775.656-pwm2.map");
    ASSERT_NE(table.find("map = ["), std::string::npos) << table;
    // Every point lies on the simulated fan's curve (it is swept from the top, so it turns).
    FanModel model;
    int points = 0;
    // The inner find takes the bracket that opens the whole list, and each further step the next
    // one after it. In "map = [[0, 0], [40, 0]]" the loop therefore starts at "[0, 0]", then reads
    // "[40, 0]", and ends when no bracket is left.
    for (std::size_t at = table.find('[', table.find("map"));
         (at = table.find('[', at + 1)) != std::string::npos;) {
        int pwm, rpm;
        ASSERT_EQ(std::sscanf(table.c_str() + at, "[%d, %d]", &pwm, &rpm), 2);
        // The tolerance is 3 % of the fan's top speed, not of the point's own, so slow points and
        // a standing fan get the same margin as fast ones.
        EXPECT_NEAR(rpm, SteadyRpm(model, pwm), 0.03 * model.max_rpm) << "pwm " << pwm;
        points++;
    }
    EXPECT_EQ(points, 16);
    // The daemon then takes its feed-forward from the table.
    Process daemon;
    // The configuration is unchanged and has a tach but no map, so the table just stored is there
    // for the daemon to find.
    StartDaemon(&daemon);
    ASSERT_TRUE(WaitUntil([&] { return Controlling(); }, 5));
    EXPECT_NE(daemon.Err().find("table: calibration " + sys.root + "/lib/"), std::string::npos)
        << daemon.Err();
    StopAndExpectRestored(&daemon);
}

TEST_F(DaemonTest, InterruptedCalibrationRestoresTheFanAndStoresNothing)
{
    WriteConfig(Options());
    StartSim();
    Process calibrate;
    StartDaemon(&calibrate, "--calibrate", "calibrate");
    // Manual mode shows that the calibration has taken the fan. A signal sent before that would
    // find nothing to undo, and the half second after it lets the sweep get under way.
    ASSERT_TRUE(WaitUntil([&] { return Enable() == 1; }, 5)) << calibrate.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    calibrate.Signal(SIGINT);
    EXPECT_EQ(calibrate.Wait(), 1);
    EXPECT_NE(calibrate.Err().find("interrupted"), std::string::npos) << calibrate.Err();
    ExpectOwnSettings();
    // Half a sweep must not be left as a table, since a later daemon would take its feed-forward
    // from it. ls fails when no map file exists.
    EXPECT_NE(system(("ls " + sys.root + "/lib/*.map >/dev/null 2>&1").c_str()), 0);
}

TEST_F(DaemonTest, KilledCalibrationIsUndoneByRestore)
{
    WriteConfig(Options());
    StartSim();
    Process calibrate;
    StartDaemon(&calibrate, "--calibrate", "calibrate");
    ASSERT_TRUE(WaitUntil([&] { return Enable() == 1; }, 5)) << calibrate.Err();
    // SIGKILL cannot be caught, so the calibration gets no chance to clean up, and what it
    // recorded on disk is all that --restore has to work from.
    calibrate.Signal(SIGKILL);
    // The killed process must be gone before the restore starts, or the two could both write to
    // the fan. Its status says nothing here and is not checked.
    calibrate.Wait();
    Process restore;
    StartDaemon(&restore, "--restore", "restore");
    EXPECT_EQ(restore.Wait(), 0) << restore.Err();
    ExpectOwnSettings();
}

TEST_F(DaemonTest, SigtermAndSigintRestoreTheFansOwnSettings)
{
    WriteConfig(Options());
    StartSim();
    // The second daemon starts on the fan that the first one gave back, so the loop also shows
    // that a restored fan can be taken again.
    for (int signal : {SIGTERM, SIGINT}) {
        Process daemon;
        StartDaemon(&daemon);
        ASSERT_TRUE(WaitUntil([&] { return Controlling(); }, 5)) << daemon.Err();
        EXPECT_TRUE(HasStateFile());
        daemon.Signal(signal);
        EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
        ExpectOwnSettings();
    }
}

TEST_F(DaemonTest, SigkillThenRestorePutsBackTheSettingsFromBeforeTheFirstRun)
{
    WriteConfig(Options());
    StartSim();
    // Killed twice: the second run must keep the first run's record of the fan's own settings.
    for (int run = 0; run < 2; run++) {
        Process daemon;
        StartDaemon(&daemon);
        ASSERT_TRUE(WaitUntil([&] { return Controlling(); }, 5)) << daemon.Err();
        daemon.Signal(SIGKILL);
        daemon.Wait();
        // Nothing ran after the kill, so the fan is still in manual mode.
        EXPECT_EQ(Enable(), 1);
    }
    Process restore;
    StartDaemon(&restore, "--restore", "restore");
    EXPECT_EQ(restore.Wait(), 0) << restore.Err();
    // If a later run's findings had replaced the record, the restore would bring back mode 1 and a
    // driven pwm instead of 5 and 77.
    ExpectOwnSettings();
    // The first restore used up the state file, so a second one finds no record; that is a success
    // with a message, not an error, and the command can be repeated.
    Process again;
    StartDaemon(&again, "--restore", "again");
    EXPECT_EQ(again.Wait(), 0) << again.Err();
    EXPECT_NE(again.Err().find("nothing to restore"), std::string::npos) << again.Err();
}

TEST_F(DaemonTest, RestoreAfterSigkillWorksWithABrokenConfigurationAndWritesOnlyPwmAttributes)
{
    WriteConfig(Options());
    StartSim();
    Process daemon;
    StartDaemon(&daemon);
    ASSERT_TRUE(WaitUntil([&] { return Controlling(); }, 5)) << daemon.Err();
    daemon.Signal(SIGKILL);
    daemon.Wait();
    // A state file that names another file than a pwm attribute is never followed.
    std::string outside = sys.root + "/outside";
    WriteText(outside, "7\n");
    // The mode file's name is the pwm path with _enable added, so the forged path has two possible
    // targets, and both must exist to show a write.
    WriteText(outside + "_enable", "7\n");
    // The forged values 1 and 255 both differ from the 7 in the files, so following the path would
    // show in either one.
    WriteText(sys.root + "/state/forged.state", "enable=1\npwm=255\npath=" + outside + "\n");
    // The text ends inside [fan], so the added line is read as fan.speed, a key that does not
    // exist.
    WriteText(config_path, ConfigText(Options()) + "speed = 3\n");
    Process restore;
    StartDaemon(&restore, "--restore", "restore");
    // Status 2 reports the broken configuration, though the fan is restored all the same: a typing
    // error made after a crash must not keep the fan from getting its settings back.
    EXPECT_EQ(restore.Wait(), 2) << restore.Err();
    EXPECT_NE(restore.Err().find("fan.speed: unknown key"), std::string::npos) << restore.Err();
    ExpectOwnSettings();
    EXPECT_EQ(ReadText(outside), "7\n");
    EXPECT_EQ(ReadText(outside + "_enable"), "7\n");
    EXPECT_NE(restore.Err().find("names no pwm attribute"), std::string::npos) << restore.Err();
}

// A sensor fault: what is done to the sensor's file, and how it is put right.
struct SensorFault {
    const char *name;
    const char *file;  // temp1_input or humidity1_input
    const char *fault; // "vanish", "directory", or the text written
    const char *good;
};

// Prints the fault's name rather than its bytes, which hold pointers.
void PrintTo(const SensorFault &fault, std::ostream *out)
{
    *out << fault.name;
}

class SensorFaults : public DaemonTest, public ::testing::WithParamInterface<SensorFault>
{
};

TEST_P(SensorFaults, DriveTheFanToMaxPwmAndRecover)
{
    const SensorFault &f = GetParam();
    Options options;
    // With the map, the same readings give the same pwm each time, which lets the test compare
    // against controlled after the recovery.
    options.tach = false;
    options.period = 0.3;
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon, options)) << daemon.Err();
    int controlled = Pwm();
    // The map gives about 40 + 613.89 × 215 / 1500 = 128 for these readings, well below 200. Were
    // the two equal, the jump to the safe speed could not be seen.
    ASSERT_LT(controlled, kMaxPwm);
    std::string path = sensor_dir + "/" + f.file;
    // The old file goes first in each case: mkdir needs the name free, and for "vanish" this is
    // the whole fault. A directory can be opened but not read as a file, which gives a true read
    // error.
    unlink(path.c_str());
    if (std::string(f.fault) == "directory")
        mkdir(path.c_str(), 0755);
    else if (std::string(f.fault) != "vanish")
        WriteText(path, std::string(f.fault) + "\n");
    // The clock starts once the fault is in place, so the time taken to make it is not charged to
    // the daemon.
    auto faulted = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == kMaxPwm; }, 2)) << daemon.Err();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - faulted).count();
    // One period, and time for the test and the daemon to be scheduled on a busy machine.
    EXPECT_LE(seconds, 0.3 + 0.2) << "max_pwm within one period";
    // Two more periods with the fault still there: the fan has to stay at the safe speed, and the
    // failure must not be logged again each cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(Pwm(), kMaxPwm);
    EXPECT_EQ(CountOf(daemon.Err(), "sensor failed"), 1) << daemon.Err();

    // Does something only after the "directory" fault; otherwise it fails without effect, and the
    // good text is then written to the path.
    rmdir(path.c_str());
    WriteText(path, std::string(f.good) + "\n");
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == controlled; }, 2)) << daemon.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(CountOf(daemon.Err(), "control resumes"), 1) << daemon.Err();
    // One line each for the start, the failure and the recovery, and nothing besides.
    EXPECT_EQ(CountOf(daemon.Err(), "\n"), 3) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SensorFaults,
    ::testing::Values(SensorFault{"TemperatureVanishes", "temp1_input", "vanish", "22222"},
                      SensorFault{"TemperatureReadError", "temp1_input", "directory", "22222"},
                      SensorFault{"TemperatureNotANumber", "temp1_input", "22.5 C", "22222"},
                      SensorFault{"TemperatureEmpty", "temp1_input", "", "22222"},
                      SensorFault{"TemperatureAbove125C", "temp1_input", "125001", "22222"},
                      SensorFault{"TemperatureBelowMinus40C", "temp1_input", "-40001", "22222"},
                      SensorFault{"HumidityVanishes", "humidity1_input", "vanish", "45000"},
                      SensorFault{"HumidityNotANumber", "humidity1_input", "nan", "45000"},
                      SensorFault{"HumidityAbove105", "humidity1_input", "105001", "45000"},
                      SensorFault{"HumidityNegative", "humidity1_input", "-1", "45000"}),
    [](const ::testing::TestParamInfo<SensorFault> &info) { return std::string(info.param.name); });

TEST_F(DaemonTest, StallDrivesTheFanToMaxPwm)
{
    WriteConfig(FileInputs("72", "45"));
    StartSim();
    Process daemon;
    StartDaemon(&daemon);
    // Half a second in the band is enough here: the fan only has to be known to turn before it is
    // seized.
    ASSERT_GE(SettleSeconds(613.89, 20, 0.5), 0) << daemon.Err();
    // The mere presence of this file next to the fan's attributes brings on the stall, and
    // deleting it lets the fan turn again.
    WriteText(fan_dir + "/sim_seized", "");
    ASSERT_TRUE(WaitUntil([&] { return Pwm() == kMaxPwm; }, 10)) << daemon.Err();
    EXPECT_NE(daemon.Err().find("fan stalled"), std::string::npos) << daemon.Err();
    unlink((fan_dir + "/sim_seized").c_str());
    // Full speed must not be a dead end: once the fan turns, the loop has to bring it back to the
    // same target.
    EXPECT_GE(SettleSeconds(613.89, 20, 0.5), 0) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "fan stalled"), 1) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "control resumes"), 1) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

TEST_F(DaemonTest, ManualModeIsSetAgainWhenAnotherProgramFlipsIt)
{
    Options options;
    options.tach = false;
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon, options)) << daemon.Err();
    for (int flip = 0; flip < 3; flip++) {
        // Mode 2 is neither the daemon's 1 nor the fan's own 5, so the log line can be traced to
        // this write.
        WriteText(fan_dir + "/pwm2_enable", "2\n");
        ASSERT_TRUE(WaitUntil([&] { return Enable() == 1; }, 2)) << daemon.Err();
    }
    // Three flips are put right but only one is logged, so a program that keeps fighting over the
    // mode cannot fill the log.
    EXPECT_EQ(CountOf(daemon.Err(), "switched to 2 by another program"), 1) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

TEST_F(DaemonTest, FanThatTakesNoPwmGoesBackToItsOwnSettingsAndIsTakenAgain)
{
    Options options;
    options.tach = false;
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon, options)) << daemon.Err();
    int controlled = Pwm();
    // The attribute turns into something that cannot be written.
    std::string pwm = fan_dir + "/pwm2";
    unlink(pwm.c_str());
    // A directory cannot be opened for writing even by root, whereas a file with its write
    // permission removed still could be.
    mkdir(pwm.c_str(), 0755);
    // The pwm cannot be put back now, but the mode can, and that returns the fan to the chip's own
    // control.
    ASSERT_TRUE(WaitUntil([&] { return Enable() == kOwnEnable; }, 2)) << daemon.Err();
    EXPECT_NE(daemon.Err().find("cannot drive the fan"), std::string::npos) << daemon.Err();
    rmdir(pwm.c_str());
    // The file comes back with the fan's own 77, so a pwm equal to controlled can only come from a
    // new write by the daemon.
    WriteText(pwm, std::to_string(kOwnPwm) + "\n");
    ASSERT_TRUE(WaitUntil([&] { return Enable() == 1 && Pwm() == controlled; }, 2)) << daemon.Err();
    // Some three periods more, so that a message repeated each cycle would show in the counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CountOf(daemon.Err(), "cannot drive the fan"), 1) << daemon.Err();
    EXPECT_EQ(CountOf(daemon.Err(), "control resumes"), 1) << daemon.Err();
    StopAndExpectRestored(&daemon);
}

TEST_F(DaemonTest, SighupReloadsAGoodConfigurationAndKeepsTheOldOneOnABrokenOne)
{
    Options options = FileInputs("80", "20"); // 458.33 rpm
    options.tach = false;
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon, options)) << daemon.Err();
    // About 40 + 458.33 × 215 / 1500 = 106. With 3000 rpm at the top of the map the same speed
    // needs about 40 + 458.33 × 215 / 3000 = 73, so the reload shows as a lower pwm.
    int before = Pwm();
    // A map twice as fast needs a lower pwm for the same speed.
    std::string text = ConfigText(options);
    text.replace(text.find("[255, 1500]"), 11, "[255, 3000]");
    WriteText(config_path, text);
    daemon.Signal(SIGHUP);
    // Generous, as a loaded machine may hold the daemon back for a while; it ends at the change.
    ASSERT_TRUE(WaitUntil([&] { return Pwm() < before; }, 10)) << daemon.Err();
    EXPECT_NE(daemon.Err().find("configuration reloaded"), std::string::npos) << daemon.Err();
    int reloaded = Pwm();

    WriteText(config_path, text + "speed = 3\n");
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(
        WaitUntil([&] { return daemon.Err().find("reload refused") != std::string::npos; }, 3));
    EXPECT_NE(daemon.Err().find(config_path + ":"), std::string::npos) << daemon.Err();
    EXPECT_NE(daemon.Err().find(": fan.speed: unknown key"), std::string::npos) << daemon.Err();
    // Four periods pass before the check, so a refused configuration that took effect late would
    // still be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Pwm(), reloaded);
    EXPECT_EQ(Enable(), 1);
    StopAndExpectRestored(&daemon);
}

TEST_F(DaemonTest, SighupToAnotherStateDirOrAnotherFanKeepsEveryFansOwnSettings)
{
    // A second fan of another chip, with settings of its own.
    std::string other_dir = sys.AddDevice(8, "it8728", "it87.2608");
    WriteText(other_dir + "/pwm2_enable", "2\n");
    WriteText(other_dir + "/pwm2", "99\n");
    Options options;
    options.tach = false;
    Process daemon;
    ASSERT_TRUE(StartControlling(&daemon, options)) << daemon.Err();
    // The same fan with its settings in another folder.
    FakeSys::Mkdir(sys.root + "/state2");
    std::string text = ConfigText(options);
    // The closing quote is part of the match, so just the end of the state_dir value is replaced,
    // 7 characters in all.
    text.replace(text.find("/state\""), 7, "/state2\"");
    WriteText(config_path, text);
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return CountOf(daemon.Err(), "configuration reloaded") == 1; }, 3));
    EXPECT_EQ(Enable(), 1);
    // Then the other fan: this one gets its own settings back at once.
    text.replace(text.find("\"nct6775\""), 9, "\"it8728\"");
    // Only the chip's name changes; pwm2 stays, and so the configuration now means pwm2 of it8728.
    WriteText(config_path, text);
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return CountOf(daemon.Err(), "configuration reloaded") == 2; }, 3));
    // Checked without waiting: the first fan must have its settings back by the time the reload is
    // logged, as nothing would look after it any longer.
    EXPECT_EQ(Enable(), kOwnEnable) << daemon.Err();
    EXPECT_EQ(Pwm(), kOwnPwm);
    ASSERT_TRUE(WaitUntil([&] { return ReadInt(other_dir + "/pwm2_enable") == 1; }, 2))
        << daemon.Err();
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0) << daemon.Err();
    // The second fan's record has to hold what it had before it was taken, 2 and 99, and not the
    // first fan's 5 and 77.
    EXPECT_EQ(ReadInt(other_dir + "/pwm2_enable"), 2);
    EXPECT_EQ(ReadInt(other_dir + "/pwm2"), 99);
    ExpectOwnSettings();
    // The move to state2 must leave no record in either folder. ExpectOwnSettings looks only in
    // state, so the second folder is checked here.
    EXPECT_NE(system(("ls " + sys.root + "/state2/*.state >/dev/null 2>&1").c_str()), 0);
}

TEST_F(DaemonTest, ConfigurationErrorNamesFileLineAndKeyWithStatus2)
{
    WriteText(config_path, ConfigText(Options()) + "min_pwm = \"low\"\n");
    // The faulty line is the last and each line ends with a newline, so the number of newlines is
    // that line's number.
    int line = CountOf(ReadText(config_path), "\n");
    // The same error and status are expected from the check and from a plain start, which has to
    // give up before it touches the fan.
    for (const char *mode : {"--check-config", ""}) {
        Process check;
        StartDaemon(&check, mode, "check");
        EXPECT_EQ(check.Wait(), 2);
        EXPECT_NE(check.Err().find(config_path + ":" + std::to_string(line) +
                                   ": fan.min_pwm: must be a whole number"),
                  std::string::npos)
            << check.Err();
    }
    ExpectOwnSettings();
}

TEST_F(DaemonTest, GroupOrWorldWritableConfigurationIsRefused)
{
    // Each mode adds one write bit to 0644: 0664 for the group, 0646 for everyone else. Either one
    // alone must be enough for a refusal.
    for (mode_t mode : {0664, 0646}) {
        WriteText(config_path, ConfigText(Options()), mode);
        Process check;
        StartDaemon(&check, "--check-config", "check");
        EXPECT_EQ(check.Wait(), 2);
        EXPECT_NE(check.Err().find("refused"), std::string::npos) << check.Err();
        EXPECT_NE(check.Err().find("chmod go-w"), std::string::npos) << check.Err();
    }
    // The same text passes with 0644, so the refusals above were about the mode and not the
    // content.
    WriteText(config_path, ConfigText(Options()), 0644);
    Process check;
    StartDaemon(&check, "--check-config", "check");
    EXPECT_EQ(check.Wait(), 0) << check.Err();
}

TEST_F(DaemonTest, DryRunLogsThePwmAndLeavesTheFanAlone)
{
    Options options;
    options.tach = false;
    WriteConfig(options);
    Process daemon;
    StartDaemon(&daemon, "--dry-run");
    // Three messages show that the daemon keeps cycling and has not merely worked out one value.
    ASSERT_TRUE(WaitUntil([&] { return CountOf(daemon.Err(), "would write") >= 3; }, 5))
        << daemon.Err();
    EXPECT_NE(daemon.Err().find("would write"), std::string::npos);
    daemon.Signal(SIGTERM);
    EXPECT_EQ(daemon.Wait(), 0);
    // No state file is expected either, since a run that changes nothing has nothing to record.
    ExpectOwnSettings();
}

TEST_F(DaemonTest, PwmFileThatIsALinkIsNeverWritten)
{
    std::string outside = sys.root + "/outside";
    WriteText(outside, "7\n");
    unlink((fan_dir + "/pwm2").c_str());
    // The link points at an ordinary file that the test can read back. Writing through it would
    // change the 7, just as a real link could lead a privileged daemon to any file.
    ASSERT_EQ(symlink(outside.c_str(), (fan_dir + "/pwm2").c_str()), 0);
    Options options;
    options.tach = false;
    WriteConfig(options);
    Process daemon;
    StartDaemon(&daemon);
    EXPECT_EQ(daemon.Wait(), 1) << daemon.Err();
    EXPECT_EQ(ReadText(outside), "7\n");
    // The mode is checked by itself, as pwm2 now leads to the 7 and ExpectOwnSettings would look
    // for 77.
    EXPECT_EQ(Enable(), kOwnEnable);
}

TEST_F(DaemonTest, JournalStreamGivesPriorityPrefixes)
{
    WriteText(config_path, ConfigText(Options()) + "speed = 3\n");
    Process plain, journal;
    StartDaemon(&plain, "--check-config", "plain");
    // systemd sets JOURNAL_STREAM for a service whose output goes to the journal, and there a
    // leading <3> marks a line as an error. The plain run has to keep the readable program name
    // instead.
    Start(&journal, {FUZZYFAND_PATH, "--config", config_path, "--check-config"},
          sys.root + "/journal", {"JOURNAL_STREAM=8:12345"});
    EXPECT_EQ(plain.Wait(), 2);
    EXPECT_EQ(journal.Wait(), 2);
    EXPECT_EQ(plain.Err().rfind("fuzzyfand: ", 0), 0u) << plain.Err();
    EXPECT_EQ(journal.Err().rfind("<3>", 0), 0u) << journal.Err();
}

TEST_F(DaemonTest, NotifiesReadyThenWatchdogWithStatusEveryCycle)
{
    std::string socket_path = sys.root + "/notify";
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    // Bound before the daemon starts, so that its first message has somewhere to go; datagrams
    // then queue up until they are read.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    timeval timeout{2, 0};
    // Without a timeout a daemon that sends nothing would hang the test in recv; with it recv
    // fails after 2 s and the assertion prints the log.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    Options options;
    options.tach = false;
    WriteConfig(options);
    Process daemon;
    Start(&daemon, {FUZZYFAND_PATH, "--config", config_path}, sys.root + "/daemon",
          {"NOTIFY_SOCKET=" + socket_path});
    std::vector<std::string> messages;
    for (int i = 0; i < 4; i++) {
        char text[512];
        // Each recv returns one whole datagram, so one entry in messages is one notification. The
        // text is not ended by a zero byte, hence the explicit length when it is stored.
        ssize_t got = recv(fd, text, sizeof text - 1, 0);
        ASSERT_GT(got, 0) << daemon.Err();
        messages.emplace_back(text, std::size_t(got));
    }
    close(fd);
    // READY=1 has to be first, as systemd holds back units ordered after a notify service until it
    // arrives.
    EXPECT_EQ(messages[0].rfind("READY=1\n", 0), 0u) << messages[0];
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(messages[i].rfind("WATCHDOG=1\nSTATUS=", 0), 0u) << messages[i];
        EXPECT_NE(messages[i].find("72.00 F, 45.00 %"), std::string::npos) << messages[i];
    }
    StopAndExpectRestored(&daemon);
}

} // namespace

// --remove-discovery has nothing to remove without an [mqtt] section that names a discovery
// prefix: it says so with the configuration's status, without a broker, and leaves the fan alone.
TEST_F(DaemonTest, RemoveDiscoveryWithoutADiscoveryPrefixHasNothingToRemove)
{
    const char *const mqtt_sections[] = {
        "",
        "[mqtt]\nhost = \"127.0.0.1\"\nport = 1\ndevice_id = \"attic\"\ndiscovery_prefix = \"\"\n",
    };
    for (int i = 0; i < 2; i++) {
        const char *section = mqtt_sections[i];
        Options options;
        // fan_extra follows the [fan] keys, so the second text opens its own [mqtt] section there,
        // while the first leaves the configuration without one.
        options.fan_extra = section;
        WriteConfig(options);
        Process remove;
        StartDaemon(&remove, "--remove-discovery", "remove" + std::to_string(i));
        EXPECT_EQ(remove.Wait(), 2) << section << remove.Err();
        EXPECT_NE(remove.Err().find("nothing to remove"), std::string::npos) << remove.Err();
        EXPECT_EQ(Enable(), kOwnEnable);
        EXPECT_EQ(Pwm(), kOwnPwm);
    }
}
