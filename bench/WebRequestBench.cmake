korva_bench(WebRequestBench ${CMAKE_SOURCE_DIR}/bench/WebRequestBench.cpp LIBS korva_shell korva_loopback_http PkgConfig::CURL)
