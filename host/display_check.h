#pragma once

// Qt answers a display it cannot reach with an abort and a plea to reinstall
// the application. The host says instead, on one line, which display failed.

namespace corvane {

/// From construction until reached(), a failure of the platform to start ends
/// the process with exit status 1 and one line on stderr naming the display.
/// Qt's messages held back meanwhile are passed on by reached().
class DisplayFailureReport {
public:
    DisplayFailureReport();
    ~DisplayFailureReport();
    DisplayFailureReport(const DisplayFailureReport&) = delete;
    DisplayFailureReport& operator=(const DisplayFailureReport&) = delete;

    /// The application connected: Qt's own message handling resumes.
    void reached();

private:
    bool active_ = true;
};

/// `corvane --check-display`: connects to the display the session names
/// (X11 or Wayland, as the window would) and exits, 0 when that worked.
int checkDisplay(int argc, char** argv);

}  // namespace corvane
