// A fresh device state in a temporary working directory for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dev/console_sink.h"
#include "platform/dev/devices.h"
#include "platform/dev/printer_output.h"

namespace zev::dev::test {

class DevFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("zev_dev_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        dev().reset();
        dev().setWorkDir(dir.string());
        previousConsole = setConsole(&screen);
        PrinterOutput::setQueueProgram("lp");
    }
    void TearDown() override {
        dev().reset();
        setConsole(previousConsole);
        PrinterOutput::setQueueProgram("lp");
        std::filesystem::remove_all(dir);
    }

    static Devices& dev() { return Devices::instance(); }

    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;
    NullConsole screen;
    ConsoleSink* previousConsole = nullptr;
};

}  // namespace zev::dev::test
