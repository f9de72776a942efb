// Benchmarks of the engine subsystem.
