#ifndef QUORVANE_STUDY_REPORT_SETTINGSFACT_H_
#define QUORVANE_STUDY_REPORT_SETTINGSFACT_H_

#include <string>

#include "record/StudySettings.h"

namespace study {

// The settings as the page states them, the settings the tables name each
// with its unit: "population 600, generations 20, generality 1000 test
// lists per length", or "generality not measured", then ", tournament 7
// draws" and each other setting not at its default.
std::string SettingsFact(const StudySettings& settings);

}  // namespace study

#endif  // QUORVANE_STUDY_REPORT_SETTINGSFACT_H_
