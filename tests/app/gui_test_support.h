// Helpers for the GUI tests: a fresh settings folder per test and a recorder that answers message boxes.
#pragma once

#include "AppMessage.h"
#include "test_support.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace guitest {

// Every test gets its own settings folder.
class ScopedSettings {
public:
    ScopedSettings()
        : env_("XDG_CONFIG_HOME", dir_.path().string())
    { }
    const testsupport::ScopedTempDir& dir() const { return dir_; }
    QString file() const { return QString::fromStdString(dir_.file("Vellora/Vellora.settings")); }

private:
    testsupport::ScopedTempDir dir_;
    testsupport::ScopedEnv env_;
};

// Sees every message box while it lives and answers it (OK unless told otherwise).
class BoxRecorder {
public:
    BoxRecorder()
    {
        previous_ = vellora::SetBoxSeam([this](const vellora::BoxRequest& request) {
            boxes.push_back(request);
            if (onBox)
                onBox(request);
            if (answers.empty())
                return vellora::BoxResult::Ok;
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~BoxRecorder() { vellora::SetBoxSeam(previous_); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<vellora::BoxRequest> boxes;
    std::deque<vellora::BoxResult> answers;
    std::function<void(const vellora::BoxRequest&)> onBox;

private:
    vellora::BoxSeam previous_;
};

} // namespace guitest
