// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/IniFile.h"
#include "storage/SettingsFile.h"

#include <cstddef>
#include <cstdint>

// Any settings file loads without failing, and what a save writes loads back to the same options.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TIniFile ini;
    ini.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    TSettingsEnvironment env;
    env.Now = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    TOptions options;
    ReadOptions(ini, env, &options);
    WriteOptions(ini, options, env.Now);
    TIniFile again;
    again.LoadFromBytes(ini.ToBytes());
    TOptions reread;
    ReadOptions(again, env, &reread);
    if (!(reread == options))
        __builtin_trap();
    return 0;
}
