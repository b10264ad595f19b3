# The pictures of the image table (every entry, tex_noise included).
set(images scene.jpg dude1.jpg dude2.jpg mask.jpg note.jpg exit.jpg aegis.jpg grayeye.jpg
    room1.jpg room2.jpg room3.jpg orvictext1.png zandogon.png noise.jpg)
foreach(n RANGE 1 9)
  list(APPEND images copkiller${n}.jpg prip${n}.jpg)
endforeach()
foreach(n RANGE 1 5)
  list(APPEND images ll${n}.png)
endforeach()
list(TRANSFORM images PREPEND data/gfx/)
vornak_generate(TOOL make_images OUTPUTS ${images})
