# The web's own tests: the text images packed, read back and complete; the suite's own main, which
# leaves out what Node cannot do (os/web/suite_main.cpp says what and why).
target_sources(morofin_tests PRIVATE os/web/text_images_test.cpp os/web/suite_main.cpp)
