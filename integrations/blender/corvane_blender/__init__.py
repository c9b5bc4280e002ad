# Corvane for Blender: turns one texture image into a Principled BSDF
# material by running corvane-bake on it and wiring the maps it writes.
# Shader Editor ▸ Add ▸ "Corvane material from image…".

import json
import os
import shutil
import subprocess
import tempfile

import bpy
from bpy.props import StringProperty
from bpy.types import AddonPreferences, Operator

bl_info = {
    "name": "Corvane",
    "author": "Corvane",
    "version": (1, 0, 0),
    "blender": (3, 4, 0),
    "location": "Shader Editor ▸ Add ▸ Corvane material from image…",
    "description": "Bakes a texture into PBR maps with corvane-bake and builds a material from them",
    "category": "Material",
}

# The plain names corvane-bake writes (its --naming plain), by what they hold.
MAP_STEMS = {
    "base_colour": "base-color-map",
    "occlusion": "ambient-occlusion-map",
    "roughness": "roughness-map",
    "normal": "normal-map",
    "height": "height-map",
}
# The relief the Displacement node gives a 1 m plane from heights 0 to 1.
DISPLACEMENT_SCALE = 0.05


class CorvanePreferences(AddonPreferences):
    bl_idname = __name__

    bake_path: StringProperty(
        name="corvane-bake",
        description="The corvane-bake program; empty: found on PATH. The environment variable CORVANE_BAKE overrides it",
        subtype="FILE_PATH",
        default="",
    )

    def draw(self, context):
        self.layout.prop(self, "bake_path")


def bake_program(context):
    """corvane-bake as CORVANE_BAKE, the preferences or PATH give it, or None."""
    from_environment = os.environ.get("CORVANE_BAKE")
    if from_environment:
        return from_environment
    preferences = context.preferences.addons[__name__].preferences
    if preferences.bake_path:
        return bpy.path.abspath(preferences.bake_path)
    return shutil.which("corvane-bake")


def run_bake(program, image, settings, folder):
    """Bakes `image` into `folder`; returns {stem: path} of the files written,
    or raises RuntimeError with corvane-bake's one-line reason."""
    with tempfile.TemporaryDirectory() as scratch:
        report = os.path.join(scratch, "report.jsonl")
        command = [program, "-q", "--report", report]
        if settings:
            command += ["--settings", settings]
        # After the settings file, so these win: the names and the normal
        # convention this material reads, and the colour beside the maps.
        command += ["--naming", "plain", "--name", "{map}-map", "--base-colour",
                    "--set", "normal.directXGreen=false", "-o", folder, "--", image]
        try:
            done = subprocess.run(command, capture_output=True, text=True)
        except OSError as error:
            raise RuntimeError(f"Cannot run {program}: {error.strerror}") from error
        if done.returncode != 0:
            # Its own line, not what a library it uses may have printed before it.
            lines = [line for line in done.stderr.splitlines() if line.strip()]
            own = [line for line in lines if line.startswith("corvane-bake: ")]
            reason = own[0] if own else lines[-1] if lines else f"corvane-bake failed (exit code {done.returncode})"
            raise RuntimeError(reason)
        with open(report, encoding="utf-8") as lines:
            outputs = json.loads(lines.readline())["outputs"]
    return {os.path.splitext(os.path.basename(path))[0]: path for path in outputs}


def image_node(nodes, path, colour, location):
    node = nodes.new("ShaderNodeTexImage")
    node.image = bpy.data.images.load(path, check_existing=True)
    node.image.colorspace_settings.name = colour
    node.location = location
    return node


def build_material(name, files):
    """A Principled BSDF material of the maps in `files` ({stem: path})."""
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes = material.node_tree.nodes
    links = material.node_tree.links
    nodes.clear()
    output = nodes.new("ShaderNodeOutputMaterial")
    output.location = (400, 0)
    surface = nodes.new("ShaderNodeBsdfPrincipled")
    surface.location = (100, 0)
    links.new(surface.outputs["BSDF"], output.inputs["Surface"])
    path = lambda what: files.get(MAP_STEMS[what])

    colour = image_node(nodes, path("base_colour"), "sRGB", (-700, 300)) if path("base_colour") else None
    if path("occlusion"):
        occlusion = image_node(nodes, path("occlusion"), "Non-Color", (-700, 0))
        # The base colour darkened where the surface is occluded.
        multiply = nodes.new("ShaderNodeMix")
        multiply.data_type = "RGBA"
        multiply.blend_type = "MULTIPLY"
        multiply.inputs["Factor"].default_value = 1.0
        multiply.location = (-300, 200)
        if colour:
            links.new(colour.outputs["Color"], multiply.inputs[6])
        links.new(occlusion.outputs["Color"], multiply.inputs[7])
        links.new(multiply.outputs[2], surface.inputs["Base Color"])
    elif colour:
        links.new(colour.outputs["Color"], surface.inputs["Base Color"])
    if path("roughness"):
        roughness = image_node(nodes, path("roughness"), "Non-Color", (-400, -250))
        links.new(roughness.outputs["Color"], surface.inputs["Roughness"])
    if path("normal"):
        normal = image_node(nodes, path("normal"), "Non-Color", (-700, -500))
        normal_map = nodes.new("ShaderNodeNormalMap")  # tangent space, OpenGL style
        normal_map.location = (-300, -500)
        links.new(normal.outputs["Color"], normal_map.inputs["Color"])
        links.new(normal_map.outputs["Normal"], surface.inputs["Normal"])
    if path("height"):
        height = image_node(nodes, path("height"), "Non-Color", (-100, -750))
        displacement = nodes.new("ShaderNodeDisplacement")
        displacement.inputs["Midlevel"].default_value = 0.5
        displacement.inputs["Scale"].default_value = DISPLACEMENT_SCALE
        displacement.location = (200, -500)
        links.new(height.outputs["Color"], displacement.inputs["Height"])
        links.new(displacement.outputs["Displacement"], output.inputs["Displacement"])
    return material


class CORVANE_OT_material_from_image(Operator):
    """Bake a texture image into PBR maps with corvane-bake and make a material of them"""

    bl_idname = "corvane.material_from_image"
    bl_label = "Corvane material from image…"
    bl_options = {"REGISTER", "UNDO"}

    filepath: StringProperty(name="Image", description="The texture to bake", subtype="FILE_PATH")
    settings_path: StringProperty(
        name="Settings", description="A Corvane settings file (.corvane.json) to bake with; empty: the defaults",
        subtype="FILE_PATH", default="")
    filter_image: bpy.props.BoolProperty(default=True, options={"HIDDEN", "SKIP_SAVE"})
    filter_folder: bpy.props.BoolProperty(default=True, options={"HIDDEN", "SKIP_SAVE"})

    def invoke(self, context, event):
        context.window_manager.fileselect_add(self)
        return {"RUNNING_MODAL"}

    def execute(self, context):
        image = bpy.path.abspath(self.filepath)
        if not os.path.isfile(image):
            self.report({"ERROR"}, f"No image at {image}")
            return {"CANCELLED"}
        program = bake_program(context)
        if not program:
            self.report({"ERROR"}, "corvane-bake is not on PATH: set its path in the add-on's preferences or CORVANE_BAKE")
            return {"CANCELLED"}
        stem = os.path.splitext(os.path.basename(image))[0]
        folder = os.path.join(os.path.dirname(image), stem + "_maps")
        settings = bpy.path.abspath(self.settings_path) if self.settings_path else ""
        try:
            files = run_bake(program, image, settings, folder)
        except RuntimeError as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        material = build_material(stem, files)
        target = context.active_object
        if target is not None and hasattr(target.data, "materials"):
            if target.material_slots:
                target.active_material = material
            else:
                target.data.materials.append(material)
        self.report({"INFO"}, f"Made the material {material.name} from {len(files)} files in {folder}")
        return {"FINISHED"}


def add_menu_entry(self, context):
    if context.space_data.tree_type == "ShaderNodeTree":
        self.layout.separator()
        self.layout.operator(CORVANE_OT_material_from_image.bl_idname, icon="MATERIAL")


classes = (CorvanePreferences, CORVANE_OT_material_from_image)


def register():
    for cls in classes:
        bpy.utils.register_class(cls)
    bpy.types.NODE_MT_add.append(add_menu_entry)


def unregister():
    bpy.types.NODE_MT_add.remove(add_menu_entry)
    for cls in reversed(classes):
        bpy.utils.unregister_class(cls)
