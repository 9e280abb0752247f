#version 330 core
// Parts: unit meshes, one instance per part, seen by the camera and by the
// light.
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aNormal;
// Per part:
layout (location = 2) in mat4 aModel;        // locations 2 to 5
layout (location = 6) in mat3 aNormalMatrix; // 6 to 8: inverse transpose of the model's turn and stretch
layout (location = 9) in vec4 aColour;       // rgb, transparency in a (0 opaque)
layout (location = 10) in vec3 aSize;
layout (location = 11) in float aReflectance; // share of the sky mirrored in the surface
layout (location = 12) in float aShowsFace;   // 1 when the bound face texture goes on the front

uniform mat4 view;
uniform mat4 projection;
uniform mat4 lightSpaceMatrix; // read by the fragment stage

out vec3 FragPos;           // world space
out vec3 Normal;            // world space
out vec3 LocalPos;          // on the unit mesh, for placing the face
out vec3 LocalNormal;
flat out vec4 Colour;
flat out vec3 PartSize;
flat out float Reflectance;
flat out float ShowsFace;

void main()
{
    vec4 world = aModel * vec4(aPos, 1.0);
    FragPos = world.xyz;
    Normal = aNormalMatrix * aNormal;
    LocalPos = aPos;
    LocalNormal = aNormal;
    Colour = aColour;
    PartSize = aSize;
    Reflectance = aReflectance;
    ShowsFace = aShowsFace;
    gl_Position = projection * (view * world);
}
