# The native half of the web build: the tool that rasterises the screens' texts with this build's
# own text path, for the page (tools/make-web.sh builds it in a native folder of its own).
add_executable(morofin_make_text_images tools/make_text_images.cpp
  platform/os/web/text_images.cpp)
target_link_libraries(morofin_make_text_images PRIVATE morofin_screens)

# The title as this build composes it, for the browser tests to compare the page with.
add_executable(morofin_draw_title tools/draw_title.cpp)
target_link_libraries(morofin_draw_title PRIVATE morofin_rules morofin_headless)
