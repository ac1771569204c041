// The window's side of the fleet database: the URL and the station's name in Tools >
// Database, kept in the program's folder, and each finished run sent in the background.
#pragma once

#include <QMainWindow>
#include <string>
#include <thread>

#include "app/modemdiag/db_target.h"
#include "app/modemdiag/program.h"

namespace modemdiag::app {

class WindowDatabase : private RunObserver {
public:
    // `db_option` is --db: it names the database for this session, over the saved setting.
    WindowDatabase(QMainWindow& window, Program& program, std::string db_option);
    // Waits for a run still on its way.
    ~WindowDatabase() override;
    WindowDatabase(const WindowDatabase&) = delete;
    WindowDatabase& operator=(const WindowDatabase&) = delete;

    // When a run starts: its id and time. Called from the engine's run_starting hook.
    void RunStarting();
    // Why the database named cannot be used; empty when it can (or none is named).
    const std::string& problem() const { return problem_; }

private:
    void RunEnded(const RunRecord& record,
                  const std::vector<diagnosis::Diagnosis>& diagnoses) override;
    void OpenSettings();
    void Resolve();
    void Told(const std::string& line);

    QMainWindow& window_;
    Program& program_;
    std::string db_option_;
    DbTarget target_;
    std::string problem_;
    std::string run_id_, started_;
    std::thread sending_;
    bool told_ = false;  // the operator knows the database is away
};

}  // namespace modemdiag::app
