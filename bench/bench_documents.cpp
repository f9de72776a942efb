// Benchmarks of the documents subsystem.
