#pragma once

// Socket start-up of the ping engine, made once per process.
void StartupSockets();
void CleanupSockets();
