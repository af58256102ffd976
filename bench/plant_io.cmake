# Plant I/O: the operator panel's response time during a monitored wait against the idle
# library, serial round trips against raw ones on the same pseudo-terminal pair, and camera value
# requests against a plain socket to the same peer.
if(TAVLO_BENCHMARKS)
  pkg_check_modules(MODBUS REQUIRED IMPORTED_TARGET libmodbus)
endif()
tavlo_add_benchmark(plant_io_bench LIBS korrin tavlo_testsupport PkgConfig::MODBUS
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/plant_io_bench.cpp)
