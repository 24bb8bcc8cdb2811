korva_bench(JobSchedulerBench ${CMAKE_SOURCE_DIR}/bench/JobSchedulerBench.cpp LIBS korva_core)
