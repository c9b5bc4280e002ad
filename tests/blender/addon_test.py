# The add-on as a user meets it, in Blender in background mode: installed from
# a zip of integrations/blender/corvane_blender as the README says, its
# operator turns an image with one bump into a material on a plane, the nodes
# are wired as stated, and a small Cycles render lit from the top of the image
# is brighter on the bump's upper flank than on its lower one.
# Run: blender -b --factory-startup --python addon_test.py -- ADDON_ZIP WORK_DIR
import math
import os
import sys
import zipfile

import bpy

addon_zip, work = sys.argv[sys.argv.index("--") + 1:][:2]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


# 1. Install and enable, as Edit ▸ Preferences ▸ Add-ons ▸ Install… does.
bpy.ops.preferences.addon_install(filepath=addon_zip)
bpy.ops.preferences.addon_enable(module="corvane_blender")
check("corvane_blender" in bpy.context.preferences.addons, "the add-on is enabled")
check(hasattr(bpy.ops.corvane, "material_from_image"), "corvane.material_from_image exists")
check(any(getattr(f, "__module__", "").startswith("corvane_blender") for f in bpy.types.NODE_MT_add._dyn_ui_initialize()),
      "the Shader Editor's Add menu has its entry")

# 2. An image whose brightness is a round bump in its middle: the height Corvane reads.
size = 64
picture = bpy.data.images.new("bump", size, size, alpha=False)
pixels = []
for y in range(size):
    for x in range(size):
        r2 = ((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) / (size / 5) ** 2
        grey = 0.15 + 0.7 * math.exp(-r2)
        pixels += [grey, grey, grey, 1.0]
picture.pixels = pixels
image_path = os.path.join(work, "bump.png")
picture.filepath_raw = image_path
picture.file_format = "PNG"
picture.save()

# 3. A plane, and the operator on it.
for thing in list(bpy.data.objects):
    bpy.data.objects.remove(thing)
bpy.ops.mesh.primitive_plane_add(size=2)
plane = bpy.context.active_object
result = bpy.ops.corvane.material_from_image(filepath=image_path)
check(result == {"FINISHED"}, "the operator finished")
material = plane.active_material
check(material is not None and material.name.startswith("bump"), "the plane has the new material")

# 4. The wiring: what feeds each socket, from which file, in which colour space.
def feeder(socket):
    return socket.links[0].from_node if socket.is_linked else None


def image_of(node):
    return (os.path.basename(node.image.filepath), node.image.colorspace_settings.name) if node and node.type == "TEX_IMAGE" else None


nodes = material.node_tree.nodes
surface = next(n for n in nodes if n.type == "BSDF_PRINCIPLED")
output = next(n for n in nodes if n.type == "OUTPUT_MATERIAL")
mix = feeder(surface.inputs["Base Color"])
check(mix is not None and mix.type == "MIX" and mix.blend_type == "MULTIPLY", "Base Color comes from a Multiply mix")
check(image_of(feeder(mix.inputs[6])) == ("base-color-map.png", "sRGB"), "its first colour is the base colour (sRGB)")
check(image_of(feeder(mix.inputs[7])) == ("ambient-occlusion-map.png", "Non-Color"), "its second is the occlusion (Non-Color)")
check(image_of(feeder(surface.inputs["Roughness"])) == ("roughness-map.png", "Non-Color"), "Roughness is the roughness map")
normal_map = feeder(surface.inputs["Normal"])
check(normal_map is not None and normal_map.type == "NORMAL_MAP" and normal_map.space == "TANGENT", "Normal comes through a Normal Map node")
check(image_of(feeder(normal_map.inputs["Color"])) == ("normal-map.png", "Non-Color"), "from the normal map (Non-Color)")
displacement = feeder(output.inputs["Displacement"])
check(displacement is not None and displacement.type == "DISPLACEMENT", "the output's Displacement is a Displacement node")
check(image_of(feeder(displacement.inputs["Height"])) == ("height-map.png", "Non-Color"), "fed by the height map")

# 5. corvane-bake's one-line errors reach the user.
broken = os.path.join(work, "broken.png")
with open(broken, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\nnot a picture")
try:
    bpy.ops.corvane.material_from_image(filepath=broken)
    check(False, "a broken image is refused")
except RuntimeError as error:
    check("broken.png" in str(error), f"a broken image is refused with corvane-bake's reason: {str(error).strip()}")

# 6. A small render, looking down at the plane, a low sun from the top of the image (+Y).
scene = bpy.context.scene
scene.render.engine = "CYCLES"
scene.cycles.device = "CPU"
scene.cycles.samples = 8
scene.cycles.use_denoising = False
scene.render.threads_mode = "FIXED"
scene.render.threads = 2
scene.render.resolution_x = scene.render.resolution_y = 48
scene.render.resolution_percentage = 100
scene.view_settings.view_transform = "Standard"
camera_data = bpy.data.cameras.new("camera")
camera_data.type = "ORTHO"
camera_data.ortho_scale = 2
camera = bpy.data.objects.new("camera", camera_data)
camera.location = (0, 0, 3)
scene.collection.objects.link(camera)
scene.camera = camera
sun_data = bpy.data.lights.new("sun", "SUN")
sun_data.energy = 3
sun = bpy.data.objects.new("sun", sun_data)
sun.rotation_euler = (math.radians(-60), 0, 0)  # shines towards −Y and down: from the image's top
scene.collection.objects.link(sun)
scene.world = bpy.data.worlds.new("dark")
scene.world.color = (0, 0, 0)
render_path = os.path.join(work, "render.png")
scene.render.filepath = render_path
bpy.ops.render.render(write_still=True)
shot = bpy.data.images.load(render_path)
w, h = shot.size
values = list(shot.pixels)


def mean_grey(rows):
    # Blender's rows run bottom-up: a larger row is higher in the picture, +Y on the plane.
    total = count = 0
    for row in rows:
        for column in range(w // 2 - 4, w // 2 + 4):
            i = 4 * (row * w + column)
            total += sum(values[i:i + 3]) / 3
            count += 1
    return total / count


upper = mean_grey(range(h // 2 + 2, h // 2 + 8))
lower = mean_grey(range(h // 2 - 8, h // 2 - 2))
print(f"upper flank {upper:.3f}, lower flank {lower:.3f}")
check(upper > lower * 1.2, "the flank facing the light (the image's top) is brighter")

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("add-on test passed")
