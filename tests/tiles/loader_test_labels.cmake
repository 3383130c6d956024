# Labels of the tile loader's tests: "tiles", and "threads" for the
# ThreadSanitizer run. tile_loader_test_TESTS is set by the discovery results.
if(tile_loader_test_TESTS)
  set_tests_properties(${tile_loader_test_TESTS} PROPERTIES LABELS "tiles;threads")
endif()
