// Benchmarks of the persistence subsystem.
